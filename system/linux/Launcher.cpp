#include "Launcher.h"

#include <QProcess>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace os::nix {

namespace {

class Pipe {
public:
    Pipe() { m_ok = ::pipe2(m_fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        closeWriteEnd();
        if (m_fds[0] >= 0)
            ::close(m_fds[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool ok() const { return m_ok; }
    int readEnd() const { return m_fds[0]; }

    // Everything goes into the pipe's buffer before the reader starts; it must never block this thread.
    bool fill(const QByteArray& data)
    {
        if (data.size() > ::fcntl(m_fds[1], F_GETPIPE_SZ) && ::fcntl(m_fds[1], F_SETPIPE_SZ, data.size()) < 0)
            return false;
        ::fcntl(m_fds[1], F_SETFL, O_NONBLOCK);
        qsizetype written = 0;
        while (written < data.size()) {
            const ssize_t n = ::write(m_fds[1], data.constData() + written, static_cast<size_t>(data.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
        closeWriteEnd();
        return true;
    }

private:
    void closeWriteEnd()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

} // namespace

// QProcess::startDetached cannot feed a pipe and a started QProcess is killed with its owner, so the input is
// put into a pipe first and the detached child opens the pipe's read end as its standard input file. The
// child is re-parented to the session's reaper, which collects it when it ends.
QString startDetached(const QString& program, const QStringList& arguments, const QByteArray& input,
                      const QString& workingDirectory)
{
    Pipe pipe;
    if (!pipe.ok() || !pipe.fill(input))
        return QStringLiteral("Cannot start %1: its input cannot be prepared.").arg(program);

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.setStandardInputFile(QStringLiteral("/dev/fd/%1").arg(pipe.readEnd()));
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return QStringLiteral("Cannot start %1: %2.").arg(program, process.errorString());
    return {};
}

} // namespace os::nix
