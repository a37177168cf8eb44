#include "Launcher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>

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
    int writeEnd() const { return m_fds[1]; }
    /** Hands the read end over; the pipe no longer closes it. */
    int takeReadEnd()
    {
        const int fd = m_fds[0];
        m_fds[0] = -1;
        return fd;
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

    void closeWriteEnd()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        m_fds[1] = -1;
    }

private:
    int m_fds[2] = {-1, -1};
    bool m_ok = false;
};

// Collects what the started program writes, as the event loop finds it readable, until it closes its end.
class OutputReader : public QObject {
public:
    OutputReader(int fd, std::function<void(const QByteArray&)> done)
        : QObject(QCoreApplication::instance())
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read, this)
        , m_done(std::move(done))
    {
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, &OutputReader::read);
    }
    ~OutputReader() override { ::close(m_fd); }

private:
    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_output.append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            break; // end of file, or the pipe failed: all there will be
        }
        m_notifier.setEnabled(false);
        const auto done = std::move(m_done);
        deleteLater();
        if (done)
            done(m_output);
    }

    int m_fd;
    QSocketNotifier m_notifier;
    std::function<void(const QByteArray&)> m_done;
    QByteArray m_output;
};

} // namespace

// QProcess::startDetached cannot feed a pipe and a started QProcess is killed with its owner, so the input is
// put into a pipe first and the detached child opens the pipe's read end as its standard input file; its
// output goes the same way into a second pipe. The child is re-parented to the session's reaper, which
// collects it when it ends.
QString startDetached(const QString& program, const QStringList& arguments, const QByteArray& input,
                      std::function<void(const QByteArray& output)> output)
{
    Pipe pipe;
    Pipe result;
    if (!pipe.ok() || !result.ok() || !pipe.fill(input))
        return QStringLiteral("Cannot start %1: its input cannot be prepared.").arg(program);

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QStringLiteral("/dev/fd/%1").arg(pipe.readEnd()));
    process.setStandardOutputFile(QStringLiteral("/dev/fd/%1").arg(result.writeEnd()));
    if (!process.startDetached())
        return QStringLiteral("Cannot start %1: %2.").arg(program, process.errorString());
    // Only the child holds the write end now, so its end is the pipe's end of file.
    result.closeWriteEnd();
    new OutputReader(result.takeReadEnd(), std::move(output));
    return {};
}

} // namespace os::nix
