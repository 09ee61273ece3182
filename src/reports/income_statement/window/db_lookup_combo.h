#pragma once
// TDBLookupComboBox: a drop-down list over the rows of a data source. Each
// row shows its list field; choosing one makes its key field the combo's key
// value and moves the list's cursor there. A key value that no row has shows
// no text but is kept, so that a run still reports on it.
#include "data/dataset.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace talmo::income {

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    void setListSource(data::DataSource* source);
    data::DataSource* listSource() const { return source_.data(); }
    void setKeyField(const QString& name) { keyField_ = name; }
    const QString& keyField() const { return keyField_; }
    void setListField(const QString& name) { listField_ = name; }
    const QString& listField() const { return listField_; }

    // Null when nothing was chosen.
    QVariant keyValue() const { return keyValue_; }
    void setKeyValue(const QVariant& key);

signals:
    void keyValueChanged(const QVariant& key);

private:
    void reload();
    void showKey();
    int rowOf(const QVariant& key) const;

    QPointer<data::DataSource> source_;
    QString keyField_;
    QString listField_;
    QVariant keyValue_;
    bool loading_ = false;
};

} // namespace talmo::income
