// A program that starts as the single instance "instance-probe": the first start prints "first"
// and then each request it serves ("folder" and one line per argument, then "end"), until it has
// served as many as its first argument says; a later start hands its folder and arguments over
// and ends with 0 when they were taken, 3 when refused, 4 when no instance answered.
#include "platform/SingleInstance.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    InstanceRequest request;
    char cwd[4096];
    request.folder = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
    for (int i = 1; i < argc; ++i)
        request.arguments.push_back(argv[i]);
    CSingleInstance instance("instance-probe");
    switch (instance.Begin(request)) {
    case CSingleInstance::Start::Handed:
        return 0;
    case CSingleInstance::Start::Refused:
        return 3;
    case CSingleInstance::Start::Failed:
        return 4;
    case CSingleInstance::Start::First:
        break;
    }
    std::printf("first\n");
    std::fflush(stdout);
    int toServe = argc > 1 ? std::atoi(argv[1]) : 0;
    while (toServe > 0) {
        pollfd p{instance.ListenHandle(), POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0)
            return 5;
        InstanceRequest got;
        if (!instance.Serve(&got)) {
            std::printf("refused\n");
        } else {
            std::printf("folder %s\n", got.folder.c_str());
            for (const std::string& a : got.arguments)
                std::printf("arg %s\n", a.c_str());
        }
        std::printf("end\n");
        std::fflush(stdout);
        --toServe;
    }
    return 0;
}
