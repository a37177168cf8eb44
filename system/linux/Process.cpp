#include "system/System.h"

#include <dlfcn.h>
#include <malloc.h>

#include <thread>

namespace os {

namespace {

// fontconfig reads its configuration (some forty XML files) when a font is first needed, on the thread that needs
// it. Started here on a thread of its own, the reading is done by the time the window asks for its face, while
// QApplication connects to the display meanwhile. Qt finds the configuration ready; without fontconfig nothing
// happens.
void readFontConfiguration()
{
    using Init = int (*)();
    if (const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        std::thread(init).detach();
}

} // namespace

void prepareProcess()
{
    mallopt(M_ARENA_MAX, 1);
    readFontConfiguration();
}

} // namespace os
