#pragma once
// An output of the figures command that is complete or absent.
//
// A regular file (or a name not yet taken) is written to a temporary file in
// the same folder and renamed over the target only once every byte was
// written, flushed and synced; the target's mode is kept. A character
// device or a FIFO is written in place, and "-" is standard output. Every
// write is checked: the first failure is kept with the system's reason.
#include <QIODevice>
#include <QString>

#include <sys/types.h>
#include <vector>

namespace talmo::dre {

// Ignores SIGPIPE and SIGXFSZ (a write then fails with its reason) and
// removes the temporary file on SIGTERM, SIGINT or SIGHUP.
void installOutputSignalHandlers();

class OutputFile : public QIODevice {
public:
    explicit OutputFile(QString target);
    ~OutputFile() override;

    // Creates the temporary file or opens the target in place.
    bool begin();
    // Writes out what is pending and puts the file in place.
    bool commit();
    // Marks the output as failed (the first reason is kept): commit() then
    // leaves the target as it was.
    void setFailure(const QString& reason) { failWith(reason); }
    // "não foi possível gravar TARGET: REASON".
    QString errorText() const;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushPending();
    bool failWith(int error);
    bool failWith(const QString& reason);
    void discard();

    QString target_;
    QByteArray path_; // the file the bytes end in
    QByteArray temporary_;
    int fd_ = -1;
    bool replace_ = false;
    bool standardOutput_ = false;
    mode_t mode_ = 0;
    std::vector<char> pending_;
    QString reason_;
};

} // namespace talmo::dre
