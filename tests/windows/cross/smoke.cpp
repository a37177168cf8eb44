// Runs the Win32 layer where Wine can show its behaviour. Reads cases.txt and addresses.txt from its own folder
// (written by the Linux side) and starts record_args.exe from there. Exit code 0 when every check passed.
//
// cases.txt: one dialer command per line: verb, directory, show command and parameter text separated by 0x1F,
// then 0x1E and the arguments the dialer must receive, separated by 0x1F.

#include "system/windows/Win32Layer.h"

#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace os::win32;

namespace {

int failures = 0;

std::string printable(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

void check(bool ok, const std::string& what)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok)
        ++failures;
}

void checkEqual(const std::string& actual, const std::string& expected, const std::string& what)
{
    check(actual == expected, what);
    if (actual != expected)
        std::printf("     got      \"%s\"\n     expected \"%s\"\n", printable(actual).c_str(),
                    printable(expected).c_str());
}

std::wstring modulePath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring besideMe(const std::wstring& name)
{
    const std::wstring self = modulePath();
    return self.substr(0, self.find_last_of(L'\\') + 1) + name;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

std::vector<std::string> readLines(const std::wstring& path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

void checkVersionResource()
{
    const std::wstring self = modulePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &ignored);
    std::vector<char> data(size);
    check(size && GetFileVersionInfoW(self.c_str(), 0, size, data.data()), "version resource present");
    if (!size)
        return;

    void* value = nullptr;
    UINT length = 0;
    const bool translated = VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) &&
                            length >= 4 && static_cast<WORD*>(value)[0] == 0x0410 &&
                            static_cast<WORD*>(value)[1] == 1252;
    check(translated, "version language Italian, code page 1252");

    const bool fixed = VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO);
    const auto* info = static_cast<VS_FIXEDFILEINFO*>(value);
    check(fixed && info->dwFileVersionMS == 0x00010000 && info->dwFileVersionLS == 0 &&
              info->dwProductVersionMS == 0x00010000 && info->dwProductVersionLS == 0,
          "fixed file and product version 1.0.0.0");

    const struct {
        const wchar_t* name;
        const char* expected;
    } strings[] = {
        {L"FileVersion", "1.0.0.0"}, {L"ProductVersion", "1.0.0.0"},  {L"FileDescription", "Vimbrel"},
        {L"ProductName", "Nolvar"},  {L"OriginalFilename", "Nolvar"},
    };
    for (const auto& entry : strings) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041004E4\\") + entry.name;
        std::string text;
        if (VerQueryValueW(data.data(), path.c_str(), &value, &length) && length)
            text = narrow(static_cast<const wchar_t*>(value));
        checkEqual(text, entry.expected, "version string " + narrow(entry.name));
    }
    check(FindResourceW(nullptr, L"IDI_ICON1", MAKEINTRESOURCEW(14)) != nullptr, "program icon present");
}

bool dottedQuad(const std::string& text)
{
    const auto parts = split(text, '.');
    if (parts.size() != 4)
        return false;
    for (const auto& part : parts) {
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
    }
    return true;
}

void checkAddresses()
{
    const auto addresses = getIPs();
    std::string all;
    bool quads = true;
    for (const auto& address : addresses) {
        all += (all.empty() ? "" : " ") + address;
        quads = quads && dottedQuad(address);
    }
    check(quads, "getIPs gives dotted quads: " + all);
    const auto expected = readLines(besideMe(L"addresses.txt"));
    check(addresses == expected, "getIPs gives the resolver's addresses of the host name, in its order");
}

void checkConnectionState()
{
    const auto flags = connectedState();
    std::printf("ok   InternetGetConnectedState answers: %s\n",
                flags ? ("flags " + std::to_string(*flags)).c_str() : "no connection");
}

void checkLaunches()
{
    const auto cases = readLines(besideMe(L"cases.txt"));
    check(!cases.empty(), "dialer cases read");
    const std::wstring record = besideMe(L"received.txt");
    SetEnvironmentVariableW(L"NOLVAR_RECORD", record.c_str());
    const std::string recorder = narrow(besideMe(L"record_args.exe"));

    int number = 0;
    for (const auto& line : cases) {
        const std::string label = "dialer case " + std::to_string(++number);
        const auto halves = split(line, '\x1e');
        const auto command = halves.empty() ? std::vector<std::string>() : split(halves[0], '\x1f');
        if (halves.size() != 2 || command.size() != 4) {
            check(false, label + ": malformed");
            continue;
        }
        DeleteFileW(record.c_str());
        const std::string failure =
            shellExecute(nullptr, {command[0], recorder, command[3], command[1], std::stoi(command[2])});
        checkEqual(failure, "", label + ": started");
        if (!failure.empty())
            continue;
        std::vector<std::string> received;
        for (int waited = 0; waited < 600 && received.empty(); ++waited) {
            Sleep(50);
            received = readLines(record);
        }
        if (received.size() != 3) {
            check(false, label + ": the recorder wrote what it received");
            continue;
        }
        checkEqual(received[0], halves[1], label + ": C runtime arguments");
        checkEqual(received[1], halves[1], label + ": CommandLineToArgvW arguments");
        check(received[2].size() >= 2 && (received[2][0] == 'C' || received[2][0] == 'c') && received[2][1] == ':',
              label + ": started in " + printable(received[2]));
    }

    const std::string missing = shellExecute(nullptr, {"open", narrow(besideMe(L"no-such-dialer.exe")), "", "C:", 7});
    check(missing.rfind("Cannot start ", 0) == 0, "a missing program gives its reason: " + printable(missing));
}

void checkFlasher()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"Nolvar flasher check", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    check(window != nullptr, "a window to flash");
    flashWindow(window);
    flashWindow(window);
    flashWindow(nullptr);
    DestroyWindow(window);
}

void checkShutdownSteps()
{
    std::vector<std::string> reports;
    const Report record = [&reports](const std::string& message) {
        reports.push_back(message);
    };
    enableShutdownPrivilege(record);
    check(reports.empty(), "token, privilege lookup and adjustment without a report");

    // Only Wine's InitiateSystemShutdownW is known to do nothing.
    if (!runningUnderWine()) {
        std::printf("skip shutdown request: not running under Wine\n");
        return;
    }
    const ShutdownAnswer answer = timedShutDown("", "you have to shutdown", 30, true, false, record);
    std::printf("ok   InitiateSystemShutdownW answers: %s\n",
                answer == ShutdownAnswer::Refused ? "refused" : "accepted");
    check(reports.empty(), "the whole request without a report");
    // Wine keeps no pending shutdown; its AbortSystemShutdownW answers as with none in progress, or accepts.
    const std::string abort = abortShutdown();
    std::printf("ok   AbortSystemShutdownW answers: %s\n", abort.empty() ? "nothing pending" : abort.c_str());
}

} // namespace

int main()
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    checkVersionResource();
    checkAddresses();
    checkConnectionState();
    checkLaunches();
    checkFlasher();
    checkShutdownSteps();
    CoUninitialize();
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
