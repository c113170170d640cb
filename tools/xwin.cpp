// tovra-xwin: wait for, photograph or close a window by its title on a bare X server.
//
//   tovra-xwin probe                   exit 0 when the X display can be opened
//   tovra-xwin wait  TITLE [SECONDS]   exit 0 once the window is viewable
//   tovra-xwin shot  TITLE FILE.png    save what the window shows
//   tovra-xwin close TITLE             send WM_DELETE_WINDOW, as a window manager does
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <iostream>
#include <stb/stb_image_write.h>
#include <string>

#include "xwindow.hpp"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "probe")
        return tovra::xwin::Connection().open() ? 0 : 1;
    if (argc < 3) {
        std::cerr << "usage: tovra-xwin probe | wait|shot|close TITLE [SECONDS|FILE.png]\n";
        return 2;
    }
    const std::string command = argv[1];
    const std::string title = argv[2];
    tovra::xwin::Connection connection;
    if (!connection.open()) {
        std::cerr << "tovra-xwin: cannot open the X display\n";
        return 1;
    }
    const double seconds = command == "wait" && argc > 3 ? std::stod(argv[3]) : 10.0;
    const unsigned long window =
        connection.waitFor(title, std::chrono::milliseconds(static_cast<long>(seconds * 1000)));
    if (window == 0) {
        std::cerr << "tovra-xwin: no window titled \"" << title << "\"\n";
        return 1;
    }
    if (command == "wait")
        return 0;
    if (command == "close")
        return connection.close(window) ? 0 : 1;
    if (command == "shot" && argc > 3) {
        if (!tovra::xwin::writePng(argv[3], connection.capture(window))) {
            std::cerr << "tovra-xwin: cannot write " << argv[3] << '\n';
            return 1;
        }
        return 0;
    }
    std::cerr << "tovra-xwin: unknown command " << command << '\n';
    return 2;
}
