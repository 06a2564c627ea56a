// Writes the program's icon 128 as a PNG of the size given (128 by default) for the desktop's
// icon theme.
#include "platform/graphics/Bitmap.h"
#include "res/ProgramIcon.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: MakeAppIcon OUT.png [SIZE]\n");
        return 2;
    }
    const int size = argc > 2 ? std::atoi(argv[2]) : 128;
    auto icon = DrawProgramIcon(size);
    if (!icon)
        return 1;
    return icon->SavePng(argv[1]) == gfx::Status::Ok ? 0 : 1;
}
