#pragma once
// The process's local time zone for one scope: TZ set and re-read, then put
// back as it was. Qt's local-time conversions re-read TZ on every use.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace talmo::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool had_;
    QByteArray old_;
};

// The zones the date tests cross: none, one behind UTC with a day without
// midnight in its history (2018-11-04), one ahead.
inline constexpr const char* kTimeZones[] = {"UTC", "America/Sao_Paulo", "Asia/Tokyo"};

} // namespace talmo::test
