#include "relatorio_inconsistencia.h"

#include "data/dialect.h"

#include <QDate>

namespace talmo::framework {

report::LoadedLayout loadRelatorioInconsistencia() {
    return report::loadLayoutFile(QString::fromLatin1(kRelatorioResource));
}

QVariant InconsistenciaCursor::value(int field) const {
    QVariant v = DatasetCursor::value(field);
    if (v.isNull() || v.typeId() != QMetaType::QString || field != fieldIndex(QStringLiteral("DATA")))
        return v;
    try {
        return data::toDateTime(v).date();
    } catch (const std::exception&) {
        return v; // not a date: printed as stored
    }
}

} // namespace talmo::framework
