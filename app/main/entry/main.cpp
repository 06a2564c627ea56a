// The program's entry point. Until the windows arrive it starts, reports what it is and ends.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Lectoria: the bookshelf and reader for KVF books\n");
    return 0;
}
