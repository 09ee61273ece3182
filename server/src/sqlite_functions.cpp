// Server functions on SQLite, registered per connection. Each connection has
// its own state (current company, user, session key, clock shift), shared by
// its functions through the user data pointer and freed with the last of them.
#include "detail.h"

#include "app/exceptions.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <optional>
#include <vector>

namespace talmo::server::detail {

namespace {

// Made once per registerBaseFunctions call and shared by all functions registered there. The count
// covers each registration plus the registering loop's own hold.
struct ConnectionState {
    int references = 0;
    // Empty until a company is set, and again after setting null; the getter then returns null.
    std::optional<qint64> empresa;
    QString usuario;
    // Text of a UUID made at registration; it marks this connection's rows in the inconsistency
    // tables.
    QByteArray sessao;
    // Added to the real clock by dataServidor; zero means the real time.
    qint64 relogioDeslocamentoMs = 0;
};

// SQLite calls this once per registered function, when the function is replaced or the connection
// closes, and also when registering it fails.
void releaseState(void* data) {
    auto* state = static_cast<ConnectionState*>(data);
    if (--state->references == 0)
        delete state;
}

ConnectionState& stateOf(sqlite3_context* context) {
    return *static_cast<ConnectionState*>(sqlite3_user_data(context));
}

QString textOf(sqlite3_value* value) {
    // The text must be fetched before the byte count: fetching may convert the value, and the
    // count then refers to the converted form. Null gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context* context, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local buffer dies
    // on return.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* context, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_error(context, utf8.constData(), static_cast<int>(utf8.size()));
}

void resultDatabaseError(sqlite3_context* context) {
    sqlite3* db = sqlite3_context_db_handle(context);
    // The order matters: sqlite3_result_error sets the code to plain SQLITE_ERROR, so the real
    // code has to be put in afterwards.
    sqlite3_result_error(context, sqlite3_errmsg(db), -1);
    sqlite3_result_error_code(context, sqlite3_extended_errcode(db));
}

// Accepts "12", "12.", ".5" and " -1e3 "; refuses empty text, "1,5", "0x10" and "12abc". Shared by
// all conversions from text, so they agree on what a number is.
const QRegularExpression& plainNumber() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?\s*$)"));
    return re;
}

// Narrower than plainNumber: "007" passes, "7.0" and "7e0" do not.
const QRegularExpression& plainInteger() {
    static const QRegularExpression re(QStringLiteral(R"(^\s*[+-]?[0-9]+\s*$)"));
    return re;
}

QString invalidNumber(const QString& text) { return QStringLiteral("invalid number: \"%1\"").arg(text); }

// Numeric value of a non-null argument; text must be a plain decimal number.
std::optional<double> numberOf(sqlite3_value* value) {
    // Integers beyond 2^53 may be rounded by the double. A null would fall to the default case and
    // count as invalid text, so callers test isNull first.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    default: {
        const QString text = textOf(value);
        if (!plainNumber().match(text).hasMatch())
            return std::nullopt;
        return text.trimmed().toDouble();
    }
    }
}

bool isNull(sqlite3_value* value) { return sqlite3_value_type(value) == SQLITE_NULL; }

// A prepared statement on the connection that runs the function.
class Statement {
public:
    // A failed prepare leaves the statement null, so callers check prepared() before they bind or
    // step.
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    // Finalizing a null pointer does nothing, so this also suits a statement that failed to
    // prepare.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Both tests are needed: SQL holding only blanks or comments prepares with SQLITE_OK but gives
    // no statement.
    bool prepared() const { return rc_ == SQLITE_OK && statement_; }
    // Parameters count from 1, while the columns read by text() and isNull() count from 0.
    void bind(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const QByteArray& utf8) {
        sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, double number) { sqlite3_bind_double(statement_, index, number); }
    // Passes the argument on with its own type, so null stays null and an integer stays an
    // integer.
    void bind(int index, sqlite3_value* value) { sqlite3_bind_value(statement_, index, value); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(statement_); }
    // A null column comes back as an empty string; ask isNull() where the difference matters.
    QString text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement_, column));
    }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

private:
    sqlite3_stmt* statement_ = nullptr;
    int rc_ = SQLITE_ERROR;
};

// Runs a statement with bound values to its end; false after reporting the error.
template <class Bind>
bool runToEnd(sqlite3_context* context, const char* sql, Bind&& bind) {
    // On failure the error is already the function's result, so the caller must return without
    // setting another. On success it still has to set its own result.
    Statement statement(sqlite3_context_db_handle(context), sql);
    if (!statement.prepared()) {
        resultDatabaseError(context);
        return false;
    }
    bind(statement);
    int rc;
    // Rows are stepped over and dropped; stopping early would leave the work of the statement
    // unfinished.
    while ((rc = statement.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        resultDatabaseError(context);
        return false;
    }
    return true;
}

// --- session --------------------------------------------------------------

void setNlsParameters(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_int(context, 0); }

// Null clears the company. An invalid number raises an error and leaves the earlier company in
// place.
void setEmpresa(sqlite3_context* context, int, sqlite3_value** argv) {
    ConnectionState& state = stateOf(context);
    if (isNull(argv[0])) {
        state.empresa.reset();
        sqlite3_result_null(context);
        return;
    }
    const std::optional<double> number = numberOf(argv[0]);
    if (!number) {
        resultError(context, invalidNumber(textOf(argv[0])));
        return;
    }
    // Rounds to the nearest whole number, halves away from zero: '2.5' selects company 3.
    state.empresa = std::llround(*number);
    sqlite3_result_int64(context, *state.empresa);
}

void getEmpresa(sqlite3_context* context, int, sqlite3_value**) {
    const ConnectionState& state = stateOf(context);
    if (state.empresa)
        sqlite3_result_int64(context, *state.empresa);
    else
        sqlite3_result_null(context);
}

void usuarioBanco(sqlite3_context* context, int, sqlite3_value**) { resultText(context, stateOf(context).usuario); }

void sessaoId(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray& sessao = stateOf(context).sessao;
    sqlite3_result_text(context, sessao.constData(), static_cast<int>(sessao.size()), SQLITE_TRANSIENT);
}

void dataServidor(sqlite3_context* context, int, sqlite3_value**) {
    // Local time plus the shift, cut to whole seconds in the text; the year-first form sorts in
    // time order.
    const QDateTime now = QDateTime::currentDateTime().addMSecs(stateOf(context).relogioDeslocamentoMs);
    resultText(context, now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// Takes seconds, fractions included, and replaces the earlier shift instead of adding to it: 60
// and then 1.5 leaves 1500 ms. Null returns to the real clock.
void testeDeslocarRelogio(sqlite3_context* context, int, sqlite3_value** argv) {
    ConnectionState& state = stateOf(context);
    if (isNull(argv[0])) {
        state.relogioDeslocamentoMs = 0;
        sqlite3_result_null(context);
        return;
    }
    const std::optional<double> seconds = numberOf(argv[0]);
    if (!seconds) {
        resultError(context, invalidNumber(textOf(argv[0])));
        return;
    }
    state.relogioDeslocamentoMs = std::llround(*seconds * 1000.0);
    sqlite3_result_value(context, argv[0]);
}

// Gives 1 or 0 for the connection's user, and 0 for a null company rather than null, so that a
// negated condition also works on the result.
void permissaoEmpresa(sqlite3_context* context, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_int(context, 0);
        return;
    }
    const std::optional<double> empresa = numberOf(argv[0]);
    if (!empresa) {
        resultError(context, invalidNumber(textOf(argv[0])));
        return;
    }
    Statement statement(sqlite3_context_db_handle(context),
                        "select 1 from talmo_adm.usuario_empresa "
                        "where upper(usuario) = upper(?1) and codigo_empresa = ?2 limit 1");
    if (!statement.prepared()) {
        resultDatabaseError(context);
        return;
    }
    statement.bind(1, stateOf(context).usuario);
    statement.bind(2, *empresa);
    // One step is enough with limit 1: a row means permission, the end of the statement means
    // none.
    const int rc = statement.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        resultDatabaseError(context);
        return;
    }
    sqlite3_result_int(context, rc == SQLITE_ROW ? 1 : 0);
}

void setRole(sqlite3_context* context, int, sqlite3_value** argv) {
    // Upper-cased to match the stored key, so the role may be given in either case; a null role or
    // password counts as empty text.
    const QString role = isNull(argv[0]) ? QString() : textOf(argv[0]).toUpper();
    const QString password = isNull(argv[1]) ? QString() : textOf(argv[1]);
    Statement statement(sqlite3_context_db_handle(context),
                        "select valor from talmo_adm.configuracao where chave = ?1");
    if (!statement.prepared()) {
        resultDatabaseError(context);
        return;
    }
    statement.bind(1, QStringLiteral("senha_funcao.") + role);
    const int rc = statement.step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        resultDatabaseError(context);
        return;
    }
    // A missing setting and a null value are treated alike, as no password configured.
    if (rc == SQLITE_DONE || statement.isNull(0)) {
        resultError(context, QStringLiteral("no password is configured for role %1").arg(role));
        return;
    }
    if (!checkRolePassword(statement.text(0), password)) {
        resultError(context, QStringLiteral("invalid password for role %1").arg(role));
        // Set after the message, which would otherwise reset it to SQLITE_ERROR; callers can tell
        // a wrong password from other failures by this code.
        sqlite3_result_error_code(context, SQLITE_AUTH);
        return;
    }
    // The function only verifies the password: 1 is returned and nothing is kept in the connection
    // state.
    sqlite3_result_int(context, 1);
}

// --- messages -------------------------------------------------------------

void mensagemErro(sqlite3_context* context, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    // Rules are tried by prioridade, then id, and the first whose code or pattern fits gives the
    // message. With the template "Falha: {erro}", the raw text "  a   b" followed by a line "c"
    // becomes "Falha: a b".
    const QString raw = textOf(argv[0]);
    Statement statement(sqlite3_context_db_handle(context),
                        "select codigo, padrao, mensagem from talmo_adm.mensagem_erro order by prioridade, id");
    if (!statement.prepared()) {
        resultDatabaseError(context);
        return;
    }
    // Used when no rule fits.
    QString message = QStringLiteral("Erro no banco de dados: {erro}");
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        // A rule may lack its code or its pattern; a null one never matches.
        const bool byCode = !statement.isNull(0) && containsCode(raw, statement.text(0));
        const bool byPattern = !statement.isNull(1) && likeMatchInsensitive(raw, statement.text(1));
        if (byCode || byPattern) {
            message = statement.text(2);
            break;
        }
    }
    // SQLITE_ROW is accepted because the break on a match leaves it in rc.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        resultDatabaseError(context);
        return;
    }
    QString line = firstLine(raw);
    if (line.isEmpty())
        line = QStringLiteral("(sem descrição)");
    resultText(context, message.replace(QStringLiteral("{erro}"), line));
}

// --- arithmetic -----------------------------------------------------------

void dividir(sqlite3_context* context, int, sqlite3_value** argv) {
    // Tested before the divisor's value, so null divided by zero is null, not an error.
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(context);
        return;
    }
    const std::optional<double> dividend = numberOf(argv[0]);
    const std::optional<double> divisor = numberOf(argv[1]);
    if (!dividend || !divisor) {
        // When both are invalid the dividend is the one reported.
        resultError(context, invalidNumber(textOf(dividend ? argv[1] : argv[0])));
        return;
    }
    // SQLite's own operator gives null here; this function raises an error instead.
    if (*divisor == 0.0) {
        resultError(context, QStringLiteral("division by zero"));
        return;
    }
    // Division is real even for integers: 7 by 2 gives 3.5, where SQLite's operator gives 3.
    sqlite3_result_double(context, *dividend / *divisor);
}

// PostgreSQL's chr(code): the character of a Unicode code point.
void chr(sqlite3_context* context, int, sqlite3_value** argv) {
    if (isNull(argv[0])) {
        sqlite3_result_null(context);
        return;
    }
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    // Zero, surrogate halves and values past the end of Unicode are refused. Text that is no
    // number converts to 0 and so ends here as well.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        resultError(context, QStringLiteral("requested character is not valid: %1").arg(code));
        return;
    }
    const char32_t point = char32_t(code);
    // Goes through UTF-16, where a point above U+FFFF takes two units, and out as UTF-8: 233 gives
    // the two bytes of "é".
    const QByteArray utf8 = QString::fromUcs4(&point, 1).toUtf8();
    sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Numbers and null pass unchanged. Empty text becomes null, but text of blanks alone is an invalid
// number.
void toNumberStrict(sqlite3_context* context, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_value(context, argv[0]);
        return;
    default:
        break;
    }
    const QString text = textOf(argv[0]);
    if (text.isEmpty()) {
        sqlite3_result_null(context);
        return;
    }
    if (!plainNumber().match(text).hasMatch()) {
        resultError(context, invalidNumber(text));
        return;
    }
    // Whole numbers stay integers: '42' gives 42, while '42.0' gives a real. One past the 64-bit
    // range, such as '9223372036854775808', falls through to the real result below.
    if (plainInteger().match(text).hasMatch()) {
        bool fits = false;
        const qlonglong integer = text.trimmed().toLongLong(&fits);
        if (fits) {
            sqlite3_result_int64(context, integer);
            return;
        }
    }
    sqlite3_result_double(context, text.trimmed().toDouble());
}

// --- accounting inconsistencies ------------------------------------------

void registraPendencia(sqlite3_context* context, int, sqlite3_value** argv) {
    // Rows wait in contabilizacao_pendencia under the session key until gravaInconsistencia moves
    // them to the list or zeraInconsistencia discards them.
    const QByteArray sessao = stateOf(context).sessao;
    const bool done = runToEnd(context,
                               "insert into talmo_fis.contabilizacao_pendencia "
                               "(sessao_id, codigo_empresa, data, chave, especie, documento, descricao_erro) "
                               "values (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                               [&](Statement& s) {
                                   // The session takes ?1, so the six arguments shift by two:
                                   // argv[0] is ?2 and argv[5] is ?7.
                                   s.bind(1, sessao);
                                   for (int i = 0; i < 6; ++i)
                                       s.bind(i + 2, argv[i]);
                               });
    if (done)
        sqlite3_result_int(context, 1);
}

// Moves this connection's pending rows to the inconsistency list and returns how many were moved,
// 0 if none were pending. Old rows of other sessions are removed first; its own are spared by the
// session test.
void gravaInconsistencia(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray sessao = stateOf(context).sessao;
    auto bindSessao = [&](Statement& s) { s.bind(1, sessao); };
    // A connection that ended without clearing its rows leaves them behind
    // under a key nobody uses again; they go after a day.
    if (!runToEnd(context,
                  "delete from talmo_fis.inconsistencia_contabilizacao_geral "
                  "where sessao_id <> ?1 and registrado_em < datetime('now', 'localtime', '-1 day')",
                  bindSessao)
        || !runToEnd(context,
                     "delete from talmo_fis.contabilizacao_pendencia "
                     "where sessao_id <> ?1 and registrado_em < datetime('now', 'localtime', '-1 day')",
                     bindSessao))
        return;
    // Ordering by id inserts the rows in the order of their ids in the pending table.
    if (!runToEnd(context,
                  "insert into talmo_fis.inconsistencia_contabilizacao_geral "
                  "(sessao_id, codigo_empresa, data, chave, especie, documento, descricao_erro) "
                  "select sessao_id, codigo_empresa, data, chave, especie, documento, descricao_erro "
                  "from talmo_fis.contabilizacao_pendencia where sessao_id = ?1 order by id",
                  bindSessao))
        return;
    // Read before the next delete, which would replace the count with its own.
    const int recorded = sqlite3_changes(sqlite3_context_db_handle(context));
    // Without this a second call would copy the same rows again.
    if (!runToEnd(context, "delete from talmo_fis.contabilizacao_pendencia where sessao_id = ?1", bindSessao))
        return;
    sqlite3_result_int(context, recorded);
}

// Empties both tables for this session but counts just the listed rows: with 3 listed and 2
// pending it returns 3.
void zeraInconsistencia(sqlite3_context* context, int, sqlite3_value**) {
    const QByteArray sessao = stateOf(context).sessao;
    auto bindSessao = [&](Statement& s) { s.bind(1, sessao); };
    if (!runToEnd(context, "delete from talmo_fis.inconsistencia_contabilizacao_geral where sessao_id = ?1",
                  bindSessao))
        return;
    const int cleared = sqlite3_changes(sqlite3_context_db_handle(context));
    if (!runToEnd(context, "delete from talmo_fis.contabilizacao_pendencia where sessao_id = ?1", bindSessao))
        return;
    sqlite3_result_int(context, cleared);
}

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

// SQLite refuses a call whose argument count differs from the entry, which is why the functions
// read argv without checking its length.
struct FunctionEntry {
    const char* name;
    int arguments;
    int flags;
    Function function;
};

// Functions with side effects are refused inside schema objects (views,
// triggers); sessao_id is used by the views of the inconsistency list.
constexpr int kDirect = SQLITE_DIRECTONLY;
// Allowed in views and triggers even when the schema is not trusted. Not marked deterministic,
// since results may depend on the session, the clock or table contents.
constexpr int kSchema = SQLITE_INNOCUOUS;
// For functions whose result depends on their arguments alone; SQLite may then reuse a result, so
// one that reads the state or a table must not have this flag.
constexpr int kPure = SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;

// The names are those SQL calls; a new function needs its entry here with the flag set that fits
// its effects.
const FunctionEntry kFunctions[] = {
    {"set_nls_parameters", 0, kSchema, setNlsParameters},
    {"pkg_talmo_set_empresa", 1, kDirect, setEmpresa},
    {"pkg_talmo_get_empresa", 0, kSchema, getEmpresa},
    {"usuario_banco", 0, kSchema, usuarioBanco},
    {"sessao_id", 0, kSchema, sessaoId},
    {"data_servidor", 0, kSchema, dataServidor},
    {"teste_deslocar_relogio", 1, kDirect, testeDeslocarRelogio},
    {"permissao_empresa", 1, kSchema, permissaoEmpresa},
    {"set_role", 2, kDirect, setRole},
    {"pkg_erro_mensagem_erro", 1, kSchema, mensagemErro},
    {"dividir", 2, kPure, dividir},
    {"to_number_strict", 1, kPure, toNumberStrict},
    {"chr", 1, kPure, chr},
    {"registra_pendencia_contabil", 6, kDirect, registraPendencia},
    {"pkg_inconsistencia_contabil_grava_inconsistencia", 0, kDirect, gravaInconsistencia},
    {"pkg_inconsistencia_contabil_zera_inconsistencia", 0, kDirect, zeraInconsistencia},
};

} // namespace

// Calling it again on the same connection replaces the functions and gives them a new session key,
// with company and clock shift reset; the old state goes with its last function.
void registerBaseFunctions(sqlite3* db, const QString& user) {
    auto* state = new ConnectionState;
    state->usuario = user.toUpper();
    state->sessao = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // Keeps the state alive while this loop registers; dropped at the end.
    state->references = 1;
    for (const FunctionEntry& entry : kFunctions) {
        // Counted before the call because SQLite runs releaseState itself when the registration
        // fails, which keeps the count balanced.
        ++state->references;
        const int rc = sqlite3_create_function_v2(db, entry.name, entry.arguments, SQLITE_UTF8 | entry.flags, state,
                                                  entry.function, nullptr, nullptr, releaseState);
        if (rc != SQLITE_OK) {
            const QString error = QStringLiteral("cannot register function %1: %2")
                                      .arg(QLatin1String(entry.name), QString::fromUtf8(sqlite3_errmsg(db)));
            // Gives up the loop's own hold; functions registered before the failure keep theirs
            // and can still reach the state.
            releaseState(state);
            throw DatabaseError(error, QString::number(rc));
        }
    }
    releaseState(state);
}

// Hashes the salt bytes followed by the password in UTF-8. A 16-byte salt gives a text of 104
// characters: the 7 of "sha256:", 32 for the salt, a colon and 64 for the hash.
QString hashRolePassword(const QByteArray& salt, const QString& password) {
    const QByteArray hash = QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("sha256:%1:%2").arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

// Hashes the given password with the stored salt and compares the whole text. A malformed value
// gives false, not an error; hex must be lower case, as toHex writes it.
bool checkRolePassword(const QString& stored, const QString& password) {
    const QStringList parts = stored.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("sha256"))
        return false;
    return hashRolePassword(QByteArray::fromHex(parts[1].toLatin1()), password) == stored;
}

QString firstLine(const QString& text) {
    // A CR LF pair yields an empty piece between its two characters; the blank test below skips
    // it.
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    for (const QString& line : text.split(lineBreak)) {
        // Also turns inner runs of white space into one blank, so the result fits a one-line
        // message.
        const QString simplified = line.simplified();
        if (!simplified.isEmpty())
            return simplified.left(500);
    }
    return {};
}

// The pattern must cover the whole text: "abc" does not match "xabc", "%abc%" does.
bool likeMatchInsensitive(const QString& text, const QString& pattern) {
    // Pattern as tokens: -1 for %, -2 for _, else a case-folded character;
    // a backslash takes the next character literally.
    const QString folded = pattern.toCaseFolded();
    // Integers leave room for the negative markers, as UTF-16 units are never below zero. A
    // backslash at the very end has nothing to escape and stands for itself.
    std::vector<int> tokens;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        const QChar c = folded[i];
        if (c == QLatin1Char('\\') && i + 1 < folded.size())
            tokens.push_back(folded[++i].unicode());
        else if (c == QLatin1Char('%'))
            tokens.push_back(-1);
        else if (c == QLatin1Char('_'))
            tokens.push_back(-2);
        else
            tokens.push_back(c.unicode());
    }
    const QString subject = text.toCaseFolded();
    // Greedy match that backs up to the last % on a mismatch.
    size_t t = 0;
    qsizetype s = 0;
    // npos means no % has been met yet, so a mismatch is final.
    size_t starToken = std::string::npos;
    qsizetype starSubject = 0;
    // For "%ab" on "aab", the % first takes nothing and "a" matches, then "b" fails on the second
    // "a". The % is widened to one character, and "ab" matches the rest.
    while (s < subject.size()) {
        if (t < tokens.size() && (tokens[t] == -2 || (tokens[t] >= 0 && tokens[t] == subject[s].unicode()))) {
            ++t;
            ++s;
        } else if (t < tokens.size() && tokens[t] == -1) {
            starToken = t++;
            starSubject = s;
        } else if (starToken != std::string::npos) {
            // Going back to the last % is enough: the tokens before it already matched as early as
            // they could, leaving the most text for the rest.
            t = starToken + 1;
            s = ++starSubject;
        } else {
            return false;
        }
    }
    // The text is used up; a trailing % can match nothing, but another token left over means no
    // match.
    while (t < tokens.size() && tokens[t] == -1)
        ++t;
    return t == tokens.size();
}

bool containsCode(const QString& text, const QString& code) {
    // An empty code would otherwise match on punctuation alone, as in "- x".
    if (code.isEmpty())
        return false;
    // The code must stand apart from letters and digits: 1400 is found in "erro 1400:" but not in
    // "21400". An underscore counts as a separator, unlike with \b, and escaping keeps signs
    // within the code literal.
    const QRegularExpression re(QStringLiteral("(^|[^A-Za-z0-9])") + QRegularExpression::escape(code)
                                    + QStringLiteral("($|[^A-Za-z0-9])"),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}

} // namespace talmo::server::detail
