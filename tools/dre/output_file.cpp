#include "output_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talmo::dre {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The temporary file being written, for the signal handler: a fixed buffer,
// so the handler only reads memory and calls unlink.
char g_temporary[PATH_MAX];
volatile std::sig_atomic_t g_temporaryActive = 0;

extern "C" void removeTemporaryAndDie(int signal) {
    if (g_temporaryActive)
        ::unlink(g_temporary);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

const int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Signals held while the temporary file is made or renamed, so it is
// never left behind unknown to the handler.
class HoldSignals {
public:
    HoldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kFatalSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

private:
    sigset_t old_;
};

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void installOutputSignalHandlers() {
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals) {
        struct sigaction old {};
        // A signal the caller chose to ignore stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
}

OutputFile::OutputFile(QString target) : target_(std::move(target)) {}

OutputFile::~OutputFile() { discard(); }

QString OutputFile::errorText() const {
    const QString name = standardOutput_ ? QStringLiteral("a saída padrão") : target_;
    return QStringLiteral("não foi possível gravar %1: %2").arg(name, reason_);
}

bool OutputFile::failWith(int error) { return failWith(QString::fromLocal8Bit(std::strerror(error))); }

bool OutputFile::failWith(const QString& reason) {
    if (reason_.isEmpty())
        reason_ = reason;
    return false;
}

bool OutputFile::begin() {
    pending_.reserve(kChunk);
    if (target_ == QLatin1String("-")) {
        standardOutput_ = true;
        fd_ = STDOUT_FILENO;
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    if (target_.isEmpty())
        return failWith(std::strerror(ENOENT));
    path_ = QFile::encodeName(target_);
    struct stat st {};
    if (::stat(path_.constData(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            // Devices and pipes cannot be replaced: written where they are.
            fd_ = ::open(path_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                return failWith(errno);
            return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        if (S_ISDIR(st.st_mode))
            return failWith(EISDIR);
        if (!S_ISREG(st.st_mode))
            return failWith(QStringLiteral("não é um arquivo comum"));
        // Through a link, the file it names is the one replaced.
        char resolved[PATH_MAX];
        if (::realpath(path_.constData(), resolved))
            path_ = resolved;
        mode_ = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode_ = newFileMode();
    } else {
        return failWith(errno);
    }
    replace_ = true;
    const QFileInfo info(QFile::decodeName(path_));
    temporary_ = QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    if (std::size_t(temporary_.size()) >= sizeof g_temporary)
        return failWith(ENAMETOOLONG);
    {
        HoldSignals hold;
        std::memcpy(g_temporary, temporary_.constData(), std::size_t(temporary_.size()) + 1);
        fd_ = ::mkostemp(g_temporary, O_CLOEXEC);
        if (fd_ < 0)
            return failWith(errno);
        temporary_ = g_temporary;
        g_temporaryActive = 1;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 OutputFile::writeData(const char* data, qint64 size) {
    if (!reason_.isEmpty())
        return -1;
    pending_.insert(pending_.end(), data, data + size);
    if (pending_.size() >= kChunk && !flushPending())
        return -1;
    return size;
}

bool OutputFile::flushPending() {
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            pending_.clear();
            return failWith(errno);
        }
        done += std::size_t(n);
    }
    pending_.clear();
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0 || !reason_.isEmpty() || !flushPending()) {
        discard();
        return failWith(EIO);
    }
    if (standardOutput_) {
        fd_ = -1;
        QIODevice::close();
        return true;
    }
    if (!replace_) {
        const int fd = fd_;
        fd_ = -1;
        QIODevice::close();
        return ::close(fd) == 0 || failWith(errno);
    }
    if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        discard();
        return failWith(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        discard();
        return failWith(errno);
    }
    {
        HoldSignals hold;
        if (::rename(temporary_.constData(), path_.constData()) != 0) {
            const int error = errno;
            discard();
            return failWith(error);
        }
        g_temporaryActive = 0;
        temporary_.clear();
    }
    // The rename itself survives a crash once the folder is synced.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path_)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    QIODevice::close();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && !standardOutput_)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) {
        HoldSignals hold;
        ::unlink(temporary_.constData());
        g_temporaryActive = 0;
        temporary_.clear();
    }
    if (isOpen())
        QIODevice::close();
}

} // namespace talmo::dre
