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

// The temporary files being written, for the signal handler: fixed buffers,
// so the handler only reads memory and calls unlink.
constexpr int kSlots = 8;
char g_temporary[kSlots][PATH_MAX];
volatile std::sig_atomic_t g_temporaryActive[kSlots] = {};

extern "C" void removeTemporaryAndDie(int signal) {
    for (int i = 0; i < kSlots; ++i)
        if (g_temporaryActive[i])
            ::unlink(g_temporary[i]);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

const int kFatalSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Signals held while a temporary file is made, renamed or removed, and while
// a group of outputs is put in place, so that neither a temporary file is
// left behind unknown to the handler nor a group is put in place half.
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
    HoldSignals(const HoldSignals&) = delete;
    HoldSignals& operator=(const HoldSignals&) = delete;

private:
    sigset_t old_;
};

// Called with the signals held.
void forgetTemporary(const QByteArray& path) {
    for (int i = 0; i < kSlots; ++i)
        if (g_temporaryActive[i] && path == g_temporary[i])
            g_temporaryActive[i] = 0;
}

mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QByteArray folderOf(const QByteArray& path) {
    return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// The path a chain of links ends in, which need not exist; empty with errno
// set on a loop or an unreadable link.
QByteArray finalPath(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
        if (n < 0)
            return {};
        QByteArray next(buffer, n);
        if (!next.startsWith('/'))
            next = folderOf(path) + '/' + next;
        path = next;
    }
    errno = ELOOP;
    return {};
}

void syncFolder(const QByteArray& path) {
    const int dir = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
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

QString outputIdentity(const QString& target) {
    if (target == QLatin1String("-"))
        return target;
    const QByteArray path = QFile::encodeName(target);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    QByteArray end = finalPath(path);
    if (end.isEmpty())
        end = path;
    const QFileInfo info(QFile::decodeName(end));
    QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.absolutePath();
    return folder + u'/' + info.fileName();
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
        return failWith(ENOENT);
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
        // A file no one may write is not replaced, not even by its owner or
        // the administrator; nor one this user may not write.
        if ((st.st_mode & 0222) == 0)
            return failWith(EACCES);
        if (::access(path_.constData(), W_OK) != 0)
            return failWith(errno);
        // Through a link, the file it names is the one replaced.
        char resolved[PATH_MAX];
        if (::realpath(path_.constData(), resolved))
            path_ = resolved;
        mode_ = st.st_mode & 07777;
        existed_ = true;
    } else if (errno == ENOENT) {
        // A dangling link stays a link: the file it names is made.
        path_ = finalPath(path_);
        if (path_.isEmpty())
            return failWith(errno);
        mode_ = newFileMode();
    } else {
        return failWith(errno);
    }
    replace_ = true;
    const QFileInfo info(QFile::decodeName(path_));
    const QByteArray pattern = folderOf(path_) + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    if (std::size_t(pattern.size()) >= PATH_MAX)
        return failWith(ENAMETOOLONG);
    {
        HoldSignals hold;
        int slot = 0;
        while (slot < kSlots && g_temporaryActive[slot])
            ++slot;
        if (slot == kSlots)
            return failWith(EMFILE);
        std::memcpy(g_temporary[slot], pattern.constData(), std::size_t(pattern.size()) + 1);
        fd_ = ::mkostemp(g_temporary[slot], O_CLOEXEC);
        if (fd_ < 0)
            return failWith(errno);
        temporary_ = g_temporary[slot];
        g_temporaryActive[slot] = 1;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 OutputFile::writeData(const char* data, qint64 size) {
    if (!reason_.isEmpty())
        return -1;
    pending_.insert(pending_.end(), data, data + size);
    // In place, nothing goes out before every file of the run is in place.
    if (replace_ && pending_.size() >= kChunk && !flushPending())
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

bool OutputFile::finish() {
    if (fd_ < 0 || !reason_.isEmpty()) {
        discard();
        return failWith(EIO);
    }
    if (!replace_)
        return true;
    if (!flushPending() || ::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
        const int error = errno;
        discard();
        return failWith(error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        discard();
        return failWith(error);
    }
    return true;
}

bool OutputFile::install() {
    if (!replace_)
        return true;
    if (existed_) {
        // The old file under a second name, to come back should another
        // output of the run fail.
        backup_ = folderOf(path_) + "/." + QFile::encodeName(QFileInfo(QFile::decodeName(path_)).fileName())
                  + ".anterior.XXXXXX";
        const int fd = ::mkostemp(backup_.data(), O_CLOEXEC);
        if (fd < 0 || ::close(fd) != 0 || ::unlink(backup_.constData()) != 0
            || ::link(path_.constData(), backup_.constData()) != 0) {
            const int error = errno;
            backup_.clear();
            discard();
            return failWith(error);
        }
    }
    if (::rename(temporary_.constData(), path_.constData()) != 0) {
        const int error = errno;
        dropBackup();
        discard();
        return failWith(error);
    }
    forgetTemporary(temporary_);
    temporary_.clear();
    installed_ = true;
    return true;
}

void OutputFile::undo() {
    if (!installed_)
        return;
    if (!backup_.isEmpty()) {
        if (::rename(backup_.constData(), path_.constData()) == 0)
            backup_.clear();
    } else {
        ::unlink(path_.constData());
    }
    installed_ = false;
}

void OutputFile::dropBackup() {
    if (!backup_.isEmpty())
        ::unlink(backup_.constData());
    backup_.clear();
}

bool OutputFile::writeInPlace() {
    if (replace_) {
        QIODevice::close();
        return true;
    }
    const bool ok = flushPending();
    const int fd = fd_;
    fd_ = -1;
    QIODevice::close();
    if (standardOutput_ || !ok)
        return ok;
    return ::close(fd) == 0 || failWith(errno);
}

bool OutputFile::commitAll(const std::vector<OutputFile*>& outputs, QString* error) {
    for (OutputFile* out : outputs) {
        if (!out->finish()) {
            *error = out->errorText();
            return false;
        }
    }
    HoldSignals hold;
    std::vector<OutputFile*> done;
    auto rollBack = [&](OutputFile* failed) {
        *error = failed->errorText();
        for (OutputFile* out : done)
            out->undo();
        for (OutputFile* out : outputs)
            out->dropBackup();
        return false;
    };
    for (OutputFile* out : outputs) {
        if (!out->install())
            return rollBack(out);
        done.push_back(out);
    }
    for (OutputFile* out : outputs) {
        if (!out->writeInPlace())
            return rollBack(out);
    }
    for (OutputFile* out : outputs) {
        out->dropBackup();
        // The rename itself survives a crash once the folder is synced.
        if (out->replace_)
            syncFolder(out->path_);
    }
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && !standardOutput_)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty()) {
        HoldSignals hold;
        ::unlink(temporary_.constData());
        forgetTemporary(temporary_);
        temporary_.clear();
    }
    if (isOpen())
        QIODevice::close();
}

} // namespace talmo::dre
