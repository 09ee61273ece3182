#pragma once
// The outputs of the figures command: all of them replaced, or none.
//
// A regular file (or a name not yet taken) is written to a temporary file in
// the folder of the file it names (through links) and renamed over it only
// once every output of the run was written, flushed and synced; the target's
// mode is kept. A target that may not be written (no write permission at
// all, or none for this user) is refused, as cp refuses it. A character
// device or a FIFO is written in place, and "-" is standard output: their
// bytes wait in memory until every file was put in place. Every write is
// checked: the first failure is kept with the system's reason.
#include <QIODevice>
#include <QString>

#include <sys/types.h>
#include <vector>

namespace talmo::dre {

// Ignores SIGPIPE and SIGXFSZ (a write then fails with its reason) and
// removes the temporary files on SIGTERM, SIGINT or SIGHUP.
void installOutputSignalHandlers();

// What a target names, for telling whether two targets reach one file: the
// device and inode of an existing file (through links), else the file a
// dangling link ends in or the name in its folder's real path; "-" for
// standard output.
QString outputIdentity(const QString& target);

class OutputFile : public QIODevice {
public:
    explicit OutputFile(QString target);
    ~OutputFile() override;

    // Creates the temporary file or opens the target in place.
    bool begin();
    // Marks the output as failed (the first reason is kept): commitAll()
    // then leaves every target as it was.
    void setFailure(const QString& reason) { failWith(reason); }
    // "não foi possível gravar TARGET: REASON".
    QString errorText() const;

    // Commits every output or none: each is written out and synced first;
    // then the files are renamed into place, and should one rename fail the
    // ones before it get their old contents back (or go, when new). Outputs
    // written in place come last. False with the failing output's text.
    static bool commitAll(const std::vector<OutputFile*>& outputs, QString* error);

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushPending();
    bool failWith(int error);
    bool failWith(const QString& reason);
    void discard();
    // Everything before putting in place; in-place outputs keep their bytes.
    bool finish();
    // Renames the temporary file over the target, keeping the old file as a
    // hard link until dropBackup() or undo().
    bool install();
    void undo();
    void dropBackup();
    // Writes an in-place output's bytes and closes it.
    bool writeInPlace();

    QString target_;
    QByteArray path_; // the file the bytes end in
    QByteArray temporary_;
    QByteArray backup_;
    int fd_ = -1;
    bool replace_ = false;
    bool existed_ = false;
    bool installed_ = false;
    bool standardOutput_ = false;
    mode_t mode_ = 0;
    std::vector<char> pending_;
    QString reason_;
};

} // namespace talmo::dre
