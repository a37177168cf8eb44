// Runs the Win32 layer where Wine can show its behaviour. Reads cases.txt and addresses.txt from its own folder
// (written by the Linux side), starts record_args.exe from there, and dials through the stand-in rasapi32.dll
// beside it. Exit code 0 when every check passed.
//
// cases.txt: the fields of one dial per line, as core hands them over: entry, login and password separated by
// 0x1F.

#include "system/windows/RasDial.h"
#include "system/windows/Win32Layer.h"

#include <windows.h>

#include <ras.h>

#include <objbase.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace os::win32;

namespace {

// Only check() raises this, and main turns it into the exit code, so a step that merely prints its
// answer cannot fail the run.
int failures = 0;

// Makes separators and UTF-8 bytes visible in a failure message: "é" comes out as \xC3\xA9 and the
// field separator as \x1F. The loop variable is unsigned because a negative char would be widened
// to int and print as eight hex digits. A backslash in the text passes unchanged.
std::string printable(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // Backslash, x, two hex digits and the terminating null.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            out += escape;
        }
    }
    return out;
}

// A failed check does not stop the run, so a caller must itself return or continue when later
// steps depend on the result.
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

// The +1 keeps the trailing backslash of the folder. If the path held no backslash, npos + 1 would
// wrap to 0 and the bare name would be returned.
std::wstring besideMe(const std::wstring& name)
{
    const std::wstring self = modulePath();
    return self.substr(0, self.find_last_of(L'\\') + 1) + name;
}

// Keeps empty fields, which a dial case may well have. An empty text gives no fields at all.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline reports no empty field after a final separator, so it is added here: "Home", 0x1F,
    // 0x1F is read as "Home" and "", and this line supplies the third field, an empty password.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// Opened as binary, so bytes arrive untranslated and a carriage return would stay in the line. A
// file that does not exist gives an empty list, which checkShellExecute relies on while it waits.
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
    // With no resource the buffer is empty, and the queries below would have nothing to parse.
    if (!size)
        return;

    void* value = nullptr;
    UINT length = 0;
    // The translation is a language and code page pair of two WORDs, hence at least 4 bytes. The
    // && order matters: value is read only once the query has succeeded and the length is known.
    const bool translated = VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) &&
                            length >= 4 && static_cast<WORD*>(value)[0] == 0x0410 &&
                            static_cast<WORD*>(value)[1] == 1252;
    check(translated, "version language Italian, code page 1252");

    const bool fixed = VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO);
    const auto* info = static_cast<VS_FIXEDFILEINFO*>(value);
    // Each version is packed as four 16-bit parts: 0x00010000 is major 1, minor 0, and the LS half
    // holds the last two. info is dereferenced only when fixed is true.
    check(fixed && info->dwFileVersionMS == 0x00010000 && info->dwFileVersionLS == 0 &&
              info->dwProductVersionMS == 0x00010000 && info->dwProductVersionLS == 0,
          "fixed file and product version 1.0.0.0");

    const struct {
        const wchar_t* name;
        const char* expected;
    } strings[] = {
        {L"FileVersion", "1.0.0.0"}, {L"ProductVersion", "1.0.0.0"},      {L"FileDescription", "Vimbrel"},
        {L"ProductName", "Nolvar"},  {L"OriginalFilename", "Nolvar.exe"},
    };
    for (const auto& entry : strings) {
        // The table's name is the same pair in hex: language 0410, then 04E4, which is 1252.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041004E4\\") + entry.name;
        std::string text;
        // A string that is absent leaves text empty, so the comparison below fails and names it.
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
    // An empty list passes this check; the comparison with addresses.txt is what catches missing
    // addresses.
    check(quads, "getIPs gives dotted quads: " + all);
    const auto expected = readLines(besideMe(L"addresses.txt"));
    check(addresses == expected, "getIPs gives the resolver's addresses of the host name, in its order");
}

// The answer depends on the machine, so it is printed and either one is accepted.
void checkConnectionState()
{
    const auto flags = connectedState();
    std::printf("ok   InternetGetConnectedState answers: %s\n",
                flags ? ("flags " + std::to_string(*flags)).c_str() : "no connection");
}

void checkShellExecute()
{
    const std::wstring record = besideMe(L"received.txt");
    // Set before the start because the child inherits this environment. record_args prefers
    // NOLVAR_RECORD_DIR, so that variable must be unset here, or the record goes to another file
    // and the wait below runs out.
    SetEnvironmentVariableW(L"NOLVAR_RECORD", record.c_str());
    // A record left by an earlier run would end the wait at once and be taken for this one.
    DeleteFileW(record.c_str());
    const std::string failure =
        shellExecute(nullptr, {"open", narrow(besideMe(L"record_args.exe")), "\"a b\" c", "C:", 7});
    checkEqual(failure, "", "ShellExecuteW starts a program");
    std::vector<std::string> received;
    // Up to 600 waits of 50 ms, 30 s in all. The program renames its finished record into place,
    // so the first non-empty read is complete.
    for (int waited = 0; waited < 600 && received.empty(); ++waited) {
        Sleep(50);
        received = readLines(record);
    }
    // Three lines are the two argument lists and the working directory; the quotes around "a b"
    // are gone after parsing. The literal is split because \x1f followed directly by c would be
    // read as one longer hex escape.
    check(received.size() == 3 && received[0] == "a b\x1f"
                                                 "c",
          "it receives its parameters");
    const std::string missing = shellExecute(nullptr, {"open", narrow(besideMe(L"no-such-program.exe")), "", "C:", 7});
    check(missing.rfind("Cannot start ", 0) == 0, "a missing program gives its reason: " + printable(missing));
}

// What the stand-in rasapi32.dll recorded: one list of fields per call.
std::vector<std::vector<std::string>> rasCalls()
{
    std::ifstream file(besideMe(L"ras.txt").c_str(), std::ios::binary);
    std::vector<std::vector<std::string>> calls;
    for (std::string line; std::getline(file, line, '\x1e');)
        calls.push_back(split(line, '\x1f'));
    return calls;
}

std::vector<std::string> hungUp(std::size_t from)
{
    std::vector<std::string> entries;
    const auto calls = rasCalls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].size() == 2 && calls[i][0] == "hangup")
            entries.push_back(calls[i][1]);
    }
    return entries;
}

void checkDialling()
{
    const auto cases = readLines(besideMe(L"cases.txt"));
    check(!cases.empty(), "dial cases read");
    int number = 0;
    for (const auto& line : cases) {
        const std::string label = "dial case " + std::to_string(++number);
        const auto fields = split(line, '\x1f');
        if (fields.size() != 3) {
            check(false, label + ": malformed");
            continue;
        }
        if (fields[0].empty())
            continue; // refused before RAS is asked: see below
        // A copy, because rasDial is expected to empty the password it is given, while fields[2]
        // is still needed for the comparison.
        std::string password = fields[2];
        const std::size_t before = rasCalls().size();
        checkEqual(rasDial(fields[0], fields[1], password), "", label + ": connected");
        check(password.empty(), label + ": the caller's password wiped");
        const auto calls = rasCalls();
        // Exactly one new record is allowed, so a stray hang-up after a successful dial fails too.
        // Seven fields are "dial" and its six values; the guard also protects the indexing below.
        if (calls.size() != before + 1 || calls.back().size() != 7 || calls.back()[0] != "dial") {
            check(false, label + ": one RasDialW call recorded");
            continue;
        }
        const auto& dial = calls.back();
        checkEqual(dial[1], "(default)", label + ": the default phone book");
        checkEqual(dial[2], std::to_string(sizeof(RASDIALPARAMSW)), label + ": RASDIALPARAMSW of this SDK");
        checkEqual(dial[3], fields[0], label + ": the entry exactly");
        checkEqual(dial[4], fields[1], label + ": the login exactly");
        checkEqual(dial[5], fields[2], label + ": the password exactly");
        checkEqual(dial[6], "0", label + ": no notifier: the call waits");
    }

    const struct {
        const char* entry;
        const char* reason;
        bool handleLeft;
    } refusals[] = {
        {"Refused Login", "The user name or password is not valid on this server.", true},
        {"Missing Entry", "The phone book entry for this connection cannot be found.", false},
        {"Mute Error", "error 20000", true},
        {"", "the connection name is empty", false},
    };
    for (const auto& failure : refusals) {
        const std::size_t before = rasCalls().size();
        std::string password = "pw";
        checkEqual(rasDial(failure.entry, "anna", password), failure.reason,
                   std::string("dial \"") + failure.entry + "\" fails with the system's words");
        const auto hung = hungUp(before);
        check(hung == (failure.handleLeft ? std::vector<std::string>{failure.entry} : std::vector<std::string>()),
              std::string("dial \"") + failure.entry +
                  "\": " + (failure.handleLeft ? "the handle it left hung up" : "nothing to hang up"));
    }
}

void checkHangingUp()
{
    // Every connection dialled so far (the cases above) goes, each once.
    std::size_t before = rasCalls().size();
    checkEqual(rasHangUpAll(), "", "hang-up of every dialled connection");
    std::size_t dialled = 0;
    // Counts the lines that do not begin with the separator, that is, those with an entry name;
    // checkDialling skips the others. rfind with position 0 looks only at the start.
    for (const auto& line : readLines(besideMe(L"cases.txt")))
        dialled += line.rfind('\x1f', 0) != 0;
    check(hungUp(before).size() == dialled, "each dialled connection hung up once");
    checkEqual(rasHangUpAll(), "nothing to hang up", "hang-up with none left");

    std::string password = "pw";
    rasDial("Stuck Line", "anna", password);
    password = "pw";
    rasDial("Home", "anna", password);
    before = rasCalls().size();
    checkEqual(rasHangUpAll(), "Stuck Line: The connection was ended.", "a hang-up that fails is reported");
    check(hungUp(before) == std::vector<std::string>{"Stuck Line", "Home"}, "the others are hung up all the same");
}

void checkFlasher()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"Nolvar flasher check", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    check(window != nullptr, "a window to flash");
    // Nothing can be observed of the flashing itself; these two calls, one with a null window,
    // pass by returning.
    flashContinuously(window, 500);
    flashContinuously(nullptr, 500);
    DestroyWindow(window);
}

// The wall-clock timer expires at its instant, not before; a cancelled one does not.
void checkWallClockTimer()
{
    const auto nowMs = [] {
        FILETIME now{};
        GetSystemTimePreciseAsFileTime(&now);
        const std::int64_t ticks = (std::int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        // FILETIME counts 100 ns ticks since 1601: dividing by 10000 gives milliseconds, and the
        // subtraction moves the origin to 1970.
        return ticks / 10000 - 11644473600000;
    };
    const TimerHandle timer = createWallClockTimer();
    check(timer != nullptr, "a waitable timer");
    const std::int64_t at = nowMs() + 300;
    check(setWallClockTimer(timer, at), "the timer takes a wall-clock instant");
    check(WaitForSingleObject(timer, 100) == WAIT_TIMEOUT, "not expired 100 ms into 300");
    check(WaitForSingleObject(timer, 5000) == WAIT_OBJECT_0, "expired within 5 s");
    check(nowMs() >= at - 16, "not expired before its instant (to the clock's tick)");
    check(setWallClockTimer(timer, nowMs() + 200), "set again");
    cancelWallClockTimer(timer);
    // The wait of 500 ms outlasts the 200 ms set above, so a timer still armed would have expired
    // within it.
    check(WaitForSingleObject(timer, 500) == WAIT_TIMEOUT, "a cancelled timer does not expire");

    MSG timeChange{};
    timeChange.message = WM_TIMECHANGE;
    MSG resume{};
    resume.message = WM_POWERBROADCAST;
    resume.wParam = PBT_APMRESUMEAUTOMATIC;
    MSG paint{};
    paint.message = WM_PAINT;
    check(isClockChange(&timeChange) && isClockChange(&resume) && !isClockChange(&paint),
          "a new time or zone and a resume are clock changes, a paint is not");
    closeWallClockTimer(timer);
}

void checkSleep()
{
    MSG suspend{};
    suspend.message = WM_POWERBROADCAST;
    suspend.wParam = PBT_APMSUSPEND;
    MSG resumed{};
    resumed.message = WM_POWERBROADCAST;
    resumed.wParam = PBT_APMRESUMESUSPEND;
    MSG resumedAutomatically = resumed;
    resumedAutomatically.wParam = PBT_APMRESUMEAUTOMATIC;
    MSG battery = resumed;
    battery.wParam = PBT_APMPOWERSTATUSCHANGE;
    check(powerChange(&suspend) == PowerChange::Suspending, "a suspend is told as one");
    check(powerChange(&resumed) == PowerChange::Resumed && powerChange(&resumedAutomatically) == PowerChange::Resumed,
          "either resume is told as a wake");
    check(powerChange(&battery) == PowerChange::None, "a change of power source is no sleep");

    SetThreadExecutionState(ES_CONTINUOUS);
    const PowerRequestHandle request = requestSystemAwake("Power-off scheduled for 3:00:00 AM 12/29/26");
    check(request != nullptr, "the system takes the hold");
    // The thread's execution state as it stands, read by setting it to what it holds while kept awake.
    const auto systemRequired = [] {
        return (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) & ES_SYSTEM_REQUIRED) != 0;
    };
    if (runningUnderWine()) {
        // Wine has no power requests: the execution state stands in for one.
        check(systemRequired(), "held by the thread's execution state");
    }
    // A new reason's hold is taken before the old one is given back: it stands.
    const PowerRequestHandle next = requestSystemAwake("Connection scheduled for 8:00:00 AM 12/29/26");
    check(next != nullptr, "the system takes a second hold");
    releasePowerRequest(request);
    if (runningUnderWine())
        check(systemRequired(), "the second hold stands when the first is given back");
    releasePowerRequest(next);
    if (runningUnderWine())
        check(!systemRequired(), "the execution state given back");
    SetThreadExecutionState(ES_CONTINUOUS);
    releasePowerRequest(nullptr);
}

void checkShutdownSteps()
{
    std::vector<std::string> reports;
    const Report record = [&reports](const std::string& message) {
        reports.push_back(message);
    };
    // Comes before the request because Windows demands this privilege, enabled in the process
    // token, for a shutdown.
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
    // reports still holds whatever the privilege step added, so this covers both steps.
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
    checkShellExecute();
    checkDialling();
    checkHangingUp();
    checkFlasher();
    checkWallClockTimer();
    checkSleep();
    checkShutdownSteps();
    CoUninitialize();
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
