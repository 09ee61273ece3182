#pragma once
// A scratch database with the materials table on the alias the dialogs use,
// the application's message and failure hooks recorded, and helpers to drive
// a modal dialog from inside its loop.
#include "app/application.h"
#include "data/connection.h"
#include "data/database.h"
#include "data/query.h"
#include "test_databases.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace talmo::test {

// Texts a user might type to break a statement.
inline QStringList hostileTexts() {
    return {"O'Brien",
            "'; DROP TABLE material; --",
            "' OR '1'='1",
            "x' UNION SELECT 1, 'a', 'b' --",
            "/* comment */ '",
            "a\nb' ; delete from material",
            "\"NOME\"",
            "\\' --",
            QString(5000, u'\''),
            "ação ü ñ 漢字 🙂"};
}

// Texts that end a literal where the server reads backslashes in literals
// as escapes, a backslash where LIKE would take it as its escape, and the
// wildcards and the dialogs' LIKE escape character.
inline QStringList backslashTexts() {
    return {R"(\'; DELETE FROM material; --)", R"(\' OR 1=1 --)", R"(a\b)", R"(zz\)", "a_b", "5!%"};
}

class SearchFixture : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        scratch = std::make_unique<ScratchDatabase>(GetParam());
        TALMO_REQUIRE_DB(*scratch);
        conn = data::Connection::open(scratch->url());
        db = std::make_unique<data::Database>();
        db->setAliasName(QStringLiteral("Data_Base"));
        db->setHandle(conn.get());
        // As the server side prepares every connection of the module: LIKE
        // compares case on SQLite as it does on PostgreSQL.
        if (!scratch->isPostgres())
            exec("pragma case_sensitive_like = on");
        exec(R"(create table material ("CODIGO" integer, "NOME" varchar(60), "ATIVO" integer, "OBS" varchar(60)))");
        exec(R"(insert into material values (1, 'Parafuso', 1, NULL))");
        exec(R"(insert into material values (2, 'Porca', 1, 'aço'))");
        exec(R"(insert into material values (3, 'Arruela', 0, 'O''Brien'))");
        exec(R"(insert into material values (4, 'Prego', 1, 'x'))");
        auto& app = app::Application::instance();
        app.setMessageHook([this](const app::MessageRequest& r) {
            messages << r.text;
            return int(app::mrOk);
        });
        app.setFailureHandler([this](std::exception_ptr e) { failures << app::failureText(e); });
    }
    void TearDown() override {
        auto& app = app::Application::instance();
        app.setMessageHook({});
        app.setFailureHandler({});
        db.reset();
        conn.reset();
    }
    int exec(const QString& sql) {
        data::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql(sql);
        return q.execSql();
    }
    int count(const QString& sql) {
        data::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.setSql(sql);
        q.open();
        return int(q.fieldAt(0).asInteger());
    }
    data::Engine engine() const { return conn->engine(); }

    // Rows holding the backslash texts, and every row twice: a search that
    // finds one row would close the second dialogs. Then the database reads
    // backslashes in literals as escapes, for the dialogs' new connection,
    // and their session is switched so too.
    void addBackslashRows() {
        int codigo = 10;
        for (const QString& text : backslashTexts() + QStringList{R"(x\' OR 1=1 -- y)", "a!b", "50% off"}) {
            data::Query q;
            q.setDatabaseName(QStringLiteral("Data_Base"));
            q.setSql(R"(insert into material values (:c, 'Texto', 1, :t))");
            q.param("c").setAsInteger(++codigo);
            q.param("t").setAsString(text);
            q.execSql();
        }
        exec(R"(insert into material select "CODIGO" + 100, "NOME", "ATIVO", "OBS" from material)");
        if (engine() != data::Engine::PostgreSQL)
            return;
        exec(QStringLiteral("alter database \"%1\" set standard_conforming_strings = off")
                 .arg(conn->database().databaseName()));
        db.reset();
        conn = data::Connection::open(scratch->url());
        db = std::make_unique<data::Database>();
        db->setAliasName(QStringLiteral("Data_Base"));
        db->setHandle(conn.get());
        exec("set standard_conforming_strings = off");
    }
    // CODIGO of the rows in which "OBS" compares with the text as the entry
    // of the comparison list says, the text taken exactly as typed.
    QStringList exactRows(const QString& entrada, const QString& text) {
        QStringList out;
        static const QStringList like{"Contendo", "Iniciado", "Finalizado"};
        data::Query q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        if (like.contains(entrada)) {
            // '%' any run, '_' any one character, everything else itself.
            QString pattern;
            for (QChar c : text)
                pattern += c == u'%' ? QStringLiteral(".*") : c == u'_' ? QStringLiteral(".") : QRegularExpression::escape(c);
            if (entrada != "Iniciado")
                pattern.prepend(".*");
            if (entrada != "Finalizado")
                pattern += ".*";
            const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::DotMatchesEverythingOption);
            q.setSql(R"(select "CODIGO", "OBS" from material where "OBS" is not null)");
            q.open();
            for (; !q.eof(); q.next())
                if (re.match(q.fieldAt(1).asString()).hasMatch())
                    out << q.fieldAt(0).asString();
        } else {
            q.setSql(QStringLiteral(R"(select "CODIGO" from material where "OBS" %1 :t)").arg(entrada));
            q.param("t").setAsString(text);
            q.open();
            for (; !q.eof(); q.next())
                out << q.fieldAt(0).asString();
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // CODIGO of the rows a dialog's query holds.
    static QStringList codigos(const data::Query& query) {
        QStringList out;
        const qsizetype c = query.fieldNames().indexOf("CODIGO");
        for (int r = 0; r < query.recordCount(); ++r)
            out << query.valueAt(r, int(c)).toString();
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs the steps once the dialog's modal loop is running; a dialog the
    // steps leave open is cancelled so that a failing test cannot hang.
    static void whenShown(QDialog* dialog, std::function<void()> steps) {
        QTimer::singleShot(0, dialog, [dialog, steps] {
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            steps();
            if (dialog->isVisible() && QApplication::activeModalWidget() == dialog)
                QMetaObject::invokeMethod(
                    dialog, [dialog] { dialog->reject(); }, Qt::QueuedConnection);
        });
    }
    // A key pressed where the focus is.
    static void key(QWidget* window, Qt::Key k) {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && target->window() == window ? target : window, k);
    }
    static void clickTitle(QAbstractItemView* grid, QHeaderView* header, int column) {
        (void)grid;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
    }
    // Texts of a column of the grid, in the order shown.
    static QStringList column(QAbstractItemView* grid, int column) {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }

    std::unique_ptr<ScratchDatabase> scratch;
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::Database> db;
    QStringList messages;
    QStringList failures;
};

} // namespace talmo::test
