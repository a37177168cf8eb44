// Stands in for the dialer: writes what it was started with to the file named by NOLVAR_RECORD, or to a file of
// its own in the folder named by NOLVAR_RECORD_DIR (one per call), as UTF-8 lines of fields separated by 0x1F:
// the C runtime's arguments, CommandLineToArgvW's arguments, the working directory.

#include "system/windows/Utf8.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::string joined(int count, wchar_t** arguments)
{
    std::string line;
    // The first one is the program itself.
    for (int i = 1; i < count; ++i) {
        if (i > 1)
            line += '\x1f';
        line += os::win32::narrow(arguments[i]);
    }
    return line + '\n';
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    wchar_t named[MAX_PATH] = {};
    std::wstring target;
    if (GetEnvironmentVariableW(L"NOLVAR_RECORD_DIR", named, MAX_PATH))
        target = std::wstring(named) + L"\\call-" + std::to_wstring(GetTickCount64()) + L"-" +
                 std::to_wstring(GetCurrentProcessId()) + L".txt";
    else if (GetEnvironmentVariableW(L"NOLVAR_RECORD", named, MAX_PATH))
        target = named;
    else
        return 2;

    std::string record = joined(__argc, __wargv);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(GetCommandLineW(), &count);
    record += parsed ? joined(count, parsed) : std::string("\n");
    LocalFree(parsed);
    wchar_t directory[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, directory);
    record += os::win32::narrow(directory) + '\n';

    // Written aside and renamed, so the reader never sees half a record.
    const std::wstring partial = target + L".part";
    const HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    const bool ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr) &&
                    written == record.size();
    CloseHandle(file);
    return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
