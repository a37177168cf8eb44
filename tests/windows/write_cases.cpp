// Writes the fields that the Windows check dials under Wine, as core hands them to the Windows layer (format:
// cross/smoke.cpp).

#include "core/DialCommand.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

struct Fields {
    QString entry, user, password;
};

const Fields cases[] = {
    {"Home", "anna", ""},
    {"", "", ""},
    {"My Provider", "anna maria", "pass word"},
    {"Say \"hi\"", "back\\slash", "ends in\\"},
    {"C:\\dir\\", "\\\\server\\\"q", "tab\there"},
    {"quote at end\"", "\"", "\\\""},
    {"two  blanks ", " ", "\"\""},
    {"-a", "--show-secrets", "a&b|c>d^e%PATH%!"},
    // What rasdial.exe would have read as its own options.
    {"/DISCONNECT", "/PHONE:0123", "*"},
    {"Caffè Ünïcode", "日本語", "pässwörd€"},
    // Outside the Basic Multilingual Plane: two UTF-16 units each.
    {"😀 smile", "𝄞", "x😀"},
};

QByteArray caseLine(const core::DialCommand& command)
{
    return (command.arguments.join(u'\x1f')).toUtf8() + '\x1f' + command.standardInput + '\n';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_cases FILE\n");
        return 1;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    for (const Fields& fields : cases) {
        const auto command = core::connectCommand(fields.entry, fields.user, fields.password, core::Platform::Windows);
        if (!command.refusal.isEmpty()) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(fields.entry));
            return 1;
        }
        if (command.arguments != QStringList{fields.entry, fields.user} ||
            command.standardInput != fields.password.toUtf8()) {
            std::fprintf(stderr, "changed: %s\n", qPrintable(fields.entry));
            return 1;
        }
        file.write(caseLine(command));
    }
    return file.flush() ? 0 : 1;
}
