// SQLite versions of the stock and cost functions that the income statement
// calls, with the same contracts as the PostgreSQL ones in
// server/postgresql/report/20_report_functions.sql.
//
// Each function answers through a statement prepared once per connection on
// that same connection (the last movement of one material in one warehouse
// up to a day, the entry items of one material), so a call probes or reads a
// short index range and never scans a table. The statements are finalized when the connection closes:
// SQLite refuses to close a connection that still has prepared statements,
// and the close trace event comes before that check.
//
// ppl_saldo_estoque_atual is a table function on PostgreSQL; here it is an
// eponymous virtual table with four hidden argument columns, so the same
// "(SELECT quantidade FROM ppl_saldo_estoque_atual(...))" runs on both.
#include "functions_report.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace talmo::server {

namespace {

enum Statement { SaldoQuantidade, SaldoEstoque, CustoMedio, FatorConversao, UltimoMovimento, StatementCount };

const char* const kSql[StatementCount] = {
    // ppl_saldo_estoque_atual(empresa, almoxarifado, material, data): the
    // balance after the last movement up to the day; no row without one.
    "SELECT saldo_quantidade FROM talmo_mat.movimento_estoque"
    " WHERE codigo_material = ?3 AND codigo_almoxarifado = ?2 AND data <= ?4 AND codigo_empresa = ?1"
    " ORDER BY data DESC, sequencial_movimento_estoque DESC LIMIT 1",
    // estoque_atual_almoxarifado(material, almoxarifado, data); 0 without movements
    "SELECT coalesce((SELECT saldo_estoque FROM talmo_mat.movimento_estoque"
    "  WHERE codigo_material = ?1 AND codigo_almoxarifado = ?2 AND data <= ?3"
    "  ORDER BY data DESC, sequencial_movimento_estoque DESC LIMIT 1), 0)",
    // custo_medio(material, data, empresa): value and quantity in the stock unit
    "SELECT sum(coalesce(i.valor_mercadoria, 0) + coalesce(i.valor_ipi, 0) + coalesce(i.valor_icms_st, 0)"
    "          + coalesce(i.valor_frete, 0) + coalesce(i.despesas_acessorias, 0) - coalesce(i.desconto_nota, 0)),"
    "       sum(i.quantidade * coalesce(cu.fator, 1))"
    // CROSS JOIN keeps the items of the material as the outer loop: the
    // planner would otherwise walk the company's invoices on every call.
    "  FROM talmo_mat.item_entrada i"
    "  CROSS JOIN talmo_mat.nota_entrada n"
    "  LEFT JOIN talmo_mat.conversao_unidade cu"
    "         ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada"
    " WHERE i.codigo_material = ?1 AND n.sequencial_nota_entrada = i.sequencial_nota_entrada"
    "   AND n.codigo_empresa = ?3 AND n.situacao = 'F' AND n.data_entrada <= ?2",
    // quantidade_convertida(material, quantidade, unidade)
    "SELECT fator FROM talmo_mat.conversao_unidade WHERE codigo_material = ?1 AND unidade = ?2",
    // dre_saldo_estoque(empresa, almoxarifado, material, data): the last
    // movement up to the day, whatever its company
    "SELECT codigo_empresa, saldo_quantidade, saldo_estoque FROM talmo_mat.movimento_estoque"
    " WHERE codigo_material = ?3 AND codigo_almoxarifado = ?2 AND data <= ?4"
    " ORDER BY data DESC, sequencial_movimento_estoque DESC LIMIT 1",
};

// The prepared statements of one connection.
struct Cache {
    sqlite3* db = nullptr;
    std::array<sqlite3_stmt*, StatementCount> statements{};
    int references = 0;

    void finalizeAll() {
        for (auto& s : statements) {
            sqlite3_finalize(s);
            s = nullptr;
        }
    }
};

std::mutex cachesMutex;
std::map<sqlite3*, Cache*> caches;

void release(void* p) {
    auto* cache = static_cast<Cache*>(p);
    std::lock_guard lock(cachesMutex);
    if (--cache->references > 0)
        return;
    cache->finalizeAll();
    auto it = caches.find(cache->db);
    if (it != caches.end() && it->second == cache)
        caches.erase(it);
    delete cache;
}

int onTrace(unsigned type, void* p, void*, void*) {
    if (type == SQLITE_TRACE_CLOSE)
        static_cast<Cache*>(p)->finalizeAll();
    return 0;
}

// A reset statement of the cache, prepared on first use; null with the
// connection's error message in *error when it cannot be prepared.
sqlite3_stmt* statement(Cache* cache, Statement which, std::string* error) {
    sqlite3_stmt*& s = cache->statements[which];
    if (!s && sqlite3_prepare_v3(cache->db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(cache->db);
        s = nullptr;
    }
    return s;
}

// Steps a statement to its one row; false with the message in *error on failure.
bool stepRow(sqlite3* db, sqlite3_stmt* s, std::string* error) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    *error = rc == SQLITE_DONE ? std::string("no row") : std::string(sqlite3_errmsg(db));
    sqlite3_reset(s);
    return false;
}

// Steps a statement to its row, if it has one: *found says; false with the
// message in *error on failure (the statement then reset).
bool stepMaybeRow(sqlite3* db, sqlite3_stmt* s, bool* found, std::string* error) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        sqlite3_reset(s);
        return false;
    }
    *found = rc == SQLITE_ROW;
    return true;
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// --- somar_dias(data, dias) --------------------------------------------------

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + (long long)doe - 719468;
}

void civilFromDays(long long z, long long* y, unsigned* m, unsigned* d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = (long long)yoe + era * 400 + (*m <= 2);
}

// The day of a date-time text ("yyyy-MM-dd", optionally followed by a time)
// plus a number of days, as "yyyy-MM-dd 00:00:00", the form dates are stored in.
void somarDias(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int y = 0, m = 0, d = 0;
    char sep1 = 0, sep2 = 0;
    if (!text || std::strlen(text) < 10 || std::sscanf(text, "%4d%c%2d%c%2d", &y, &sep1, &m, &sep2, &d) != 5
        || sep1 != '-' || sep2 != '-' || m < 1 || m > 12 || d < 1 || d > 31
        || (std::strlen(text) > 10 && text[10] != ' ' && text[10] != 'T')) {
        std::string message = "somar_dias: not a date: ";
        message += text ? text : "";
        sqlite3_result_error(ctx, message.c_str(), -1);
        return;
    }
    long long year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(daysFromCivil(y, unsigned(m), unsigned(d)) + sqlite3_value_int64(argv[1]), &year, &month, &day);
    char out[64];
    std::snprintf(out, sizeof out, "%04lld-%02u-%02u 00:00:00", year, month, day);
    sqlite3_result_text(ctx, out, -1, SQLITE_TRANSIENT);
}

// --- scalar functions over the cache ----------------------------------------

// The result of one call: a number or null; a table function may also
// give no row at all.
struct Value {
    bool null = true;
    double number = 0;
    bool row = true;
    // a second result column, for the table functions that have one
    bool secondNull = true;
    double second = 0;
};

// estoque_atual_almoxarifado(material, almoxarifado, data)
bool computeEstoque(Cache* cache, sqlite3_value** argv, Value* out, std::string* error) {
    sqlite3_stmt* s = statement(cache, SaldoEstoque, error);
    if (!s)
        return false;
    for (int i = 0; i < 3; ++i)
        sqlite3_bind_value(s, i + 1, argv[i]);
    if (!stepRow(cache->db, s, error))
        return false;
    out->null = sqlite3_column_type(s, 0) == SQLITE_NULL;
    out->number = sqlite3_column_double(s, 0);
    sqlite3_reset(s);
    return true;
}

// custo_medio(material, data, empresa): null without entries or quantity.
bool computeCustoMedio(Cache* cache, sqlite3_value** argv, Value* out, std::string* error) {
    sqlite3_stmt* s = statement(cache, CustoMedio, error);
    if (!s)
        return false;
    for (int i = 0; i < 3; ++i)
        sqlite3_bind_value(s, i + 1, argv[i]);
    if (!stepRow(cache->db, s, error))
        return false;
    out->null = sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL
                || sqlite3_column_double(s, 1) == 0.0;
    out->number = out->null ? 0.0 : sqlite3_column_double(s, 0) / sqlite3_column_double(s, 1);
    sqlite3_reset(s);
    return true;
}

// quantidade_convertida(material, quantidade, unidade)
bool computeQuantidadeConvertida(Cache* cache, sqlite3_value** argv, Value* out, std::string* error) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        out->null = true;
        return true;
    }
    sqlite3_stmt* s = statement(cache, FatorConversao, error);
    if (!s)
        return false;
    sqlite3_bind_value(s, 1, argv[0]);
    sqlite3_bind_value(s, 2, argv[2]);
    double factor = 1.0;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL)
            factor = sqlite3_column_double(s, 0);
    } else if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(cache->db);
        sqlite3_reset(s);
        return false;
    }
    sqlite3_reset(s);
    out->null = false;
    out->number = sqlite3_value_double(argv[1]) * factor;
    return true;
}

using Compute = bool (*)(Cache*, sqlite3_value**, Value*, std::string*);

template <Compute compute>
void scalar(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Value v;
    std::string error;
    if (!compute(static_cast<Cache*>(sqlite3_user_data(ctx)), argv, &v, &error))
        sqlite3_result_error(ctx, error.c_str(), -1);
    else if (v.null)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, v.number);
}

// ppl_saldo_estoque_atual(empresa, almoxarifado, material, data): the
// quantity of the last movement up to the day, no row without one.
bool computeSaldo(Cache* cache, sqlite3_value** argv, Value* out, std::string* error) {
    sqlite3_stmt* s = statement(cache, SaldoQuantidade, error);
    if (!s)
        return false;
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_value(s, i + 1, argv[i]);
    if (!stepMaybeRow(cache->db, s, &out->row, error))
        return false;
    out->null = !out->row || sqlite3_column_type(s, 0) == SQLITE_NULL;
    out->number = out->row ? sqlite3_column_double(s, 0) : 0.0;
    sqlite3_reset(s);
    return true;
}

// dre_saldo_estoque(empresa, almoxarifado, material, data): the quantity of
// ppl_saldo_estoque_atual (null without a movement of the company) and the
// balance of estoque_atual_almoxarifado (0 without movements) in one probe
// when the last movement is the company's, which it nearly always is; else
// the company's own last movement is looked up as ppl_saldo_estoque_atual
// does.
bool computeSaldoEstoque(Cache* cache, sqlite3_value** argv, Value* out, std::string* error) {
    sqlite3_stmt* s = statement(cache, UltimoMovimento, error);
    if (!s)
        return false;
    for (int i = 1; i < 4; ++i)
        sqlite3_bind_value(s, i + 1, argv[i]);
    bool found = false;
    if (!stepMaybeRow(cache->db, s, &found, error))
        return false;
    out->row = true;
    out->secondNull = false;
    out->second = found && sqlite3_column_type(s, 2) != SQLITE_NULL ? sqlite3_column_double(s, 2) : 0.0;
    // The company compared as numbers, as "codigo_empresa = ?" compares an
    // integer column with a number; anything else goes the long way.
    const int company = sqlite3_value_numeric_type(argv[0]);
    const bool same = found && sqlite3_column_type(s, 0) == SQLITE_INTEGER
                      && (company == SQLITE_INTEGER || company == SQLITE_FLOAT)
                      && double(sqlite3_column_int64(s, 0)) == sqlite3_value_double(argv[0]);
    // No movement at all: none of the company either.
    out->null = !found || (same && sqlite3_column_type(s, 1) == SQLITE_NULL);
    out->number = same ? sqlite3_column_double(s, 1) : 0.0;
    sqlite3_reset(s);
    if (!found || same)
        return true;
    Value quantity;
    if (!computeSaldo(cache, argv, &quantity, error))
        return false;
    out->null = quantity.null;
    out->number = quantity.number;
    return true;
}

// --- table functions of at most one row --------------------------------------
//
// "FROM ..., estoque_atual_almoxarifado(m, a, d) e" with e.valor: the form
// the statements use, because PostgreSQL inlines it there. The same module
// serves ppl_saldo_estoque_atual. Column 0 is the result, the hidden columns
// after it are the arguments, all of which a plan must give.

constexpr int kMaxArguments = 4;

struct TableFunction {
    Cache* cache = nullptr;
    Compute compute = nullptr;
    int arguments = 0;
    const char* declaration = nullptr;
    int results = 1; // columns before the arguments
};

struct FunctionTable {
    sqlite3_vtab base{};
    TableFunction* function = nullptr;
};

struct FunctionCursor {
    sqlite3_vtab_cursor base{};
    bool eof = true;
    Value value;
    std::array<sqlite3_value*, kMaxArguments> args{};

    void clearArgs() {
        for (auto& a : args) {
            sqlite3_value_free(a);
            a = nullptr;
        }
    }
};

int functionConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* function = static_cast<TableFunction*>(aux);
    const int rc = sqlite3_declare_vtab(db, function->declaration);
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new FunctionTable;
    table->function = function;
    *out = &table->base;
    return SQLITE_OK;
}

int functionDisconnect(sqlite3_vtab* vtab) {
    delete reinterpret_cast<FunctionTable*>(vtab);
    return SQLITE_OK;
}

// Every argument must be given: a plan without one of them is refused.
int functionBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    const TableFunction* function = reinterpret_cast<FunctionTable*>(vtab)->function;
    const int arguments = function->arguments;
    const int first = function->results; // the first argument's column
    int seen[kMaxArguments] = {-1, -1, -1, -1};
    bool unusable = false;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn < first || c.iColumn >= first + arguments || c.op != SQLITE_INDEX_CONSTRAINT_EQ)
            continue;
        if (!c.usable) {
            unusable = true;
            continue;
        }
        seen[c.iColumn - first] = i;
    }
    for (int a = 0; a < arguments; ++a) {
        if (seen[a] < 0)
            return unusable ? SQLITE_CONSTRAINT : SQLITE_ERROR;
        info->aConstraintUsage[seen[a]].argvIndex = a + 1;
        info->aConstraintUsage[seen[a]].omit = 1;
    }
    info->estimatedCost = 10;
    info->estimatedRows = 1;
    info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int functionOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* cursor = new FunctionCursor;
    *out = &cursor->base;
    return SQLITE_OK;
}

int functionClose(sqlite3_vtab_cursor* base) {
    auto* cursor = reinterpret_cast<FunctionCursor*>(base);
    cursor->clearArgs();
    delete cursor;
    return SQLITE_OK;
}

int functionFilter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
    auto* cursor = reinterpret_cast<FunctionCursor*>(base);
    const TableFunction* function = reinterpret_cast<FunctionTable*>(base->pVtab)->function;
    cursor->clearArgs();
    cursor->eof = true;
    if (argc != function->arguments)
        return SQLITE_ERROR;
    for (int i = 0; i < argc; ++i)
        cursor->args[size_t(i)] = sqlite3_value_dup(argv[i]);
    std::string error;
    cursor->value = Value{};
    if (function->compute(function->cache, argv, &cursor->value, &error)) {
        cursor->eof = !cursor->value.row;
        return SQLITE_OK;
    }
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = sqlite3_mprintf("%s", error.c_str());
    return SQLITE_ERROR;
}

int functionNext(sqlite3_vtab_cursor* base) {
    reinterpret_cast<FunctionCursor*>(base)->eof = true;
    return SQLITE_OK;
}

int functionEof(sqlite3_vtab_cursor* base) { return reinterpret_cast<FunctionCursor*>(base)->eof ? 1 : 0; }

int functionColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
    auto* cursor = reinterpret_cast<FunctionCursor*>(base);
    const int results = reinterpret_cast<FunctionTable*>(base->pVtab)->function->results;
    if (column == 0 || (column == 1 && results == 2)) {
        const bool null = column == 0 ? cursor->value.null : cursor->value.secondNull;
        if (null)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_double(ctx, column == 0 ? cursor->value.number : cursor->value.second);
    } else {
        sqlite3_result_value(ctx, cursor->args[size_t(column - results)]);
    }
    return SQLITE_OK;
}

int functionRowid(sqlite3_vtab_cursor*, sqlite_int64* rowid) {
    *rowid = 1;
    return SQLITE_OK;
}

const sqlite3_module functionModule = {
    0,       // iVersion
    nullptr, // xCreate: eponymous only
    functionConnect,
    functionBestIndex,
    functionDisconnect,
    nullptr, // xDestroy
    functionOpen,
    functionClose,
    functionFilter,
    functionNext,
    functionEof,
    functionColumn,
    functionRowid,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

void releaseTableFunction(void* p) {
    auto* function = static_cast<TableFunction*>(p);
    release(function->cache);
    delete function;
}

} // namespace

void registerReportFunctions(sqlite3* db) {
    Cache* cache = nullptr;
    {
        std::lock_guard lock(cachesMutex);
        auto it = caches.find(db);
        if (it != caches.end())
            return; // already registered on this connection
        cache = new Cache;
        cache->db = db;
        caches[db] = cache;
    }
    const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Reading tables, these depend on the data: not deterministic.
    const int reading = SQLITE_UTF8;
    sqlite3_create_function_v2(db, "somar_dias", 2, deterministic | SQLITE_INNOCUOUS, nullptr, somarDias, nullptr,
                               nullptr, nullptr);
    struct Scalar {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
    };
    const Scalar scalars[] = {
        {"estoque_atual_almoxarifado", 3, scalar<computeEstoque>},
        {"custo_medio", 3, scalar<computeCustoMedio>},
        {"quantidade_convertida", 3, scalar<computeQuantidadeConvertida>},
    };
    for (const auto& f : scalars) {
        {
            std::lock_guard lock(cachesMutex);
            ++cache->references;
        }
        sqlite3_create_function_v2(db, f.name, f.args, reading, cache, f.fn, nullptr, nullptr, release);
    }
    const TableFunction tables[] = {
        {cache, computeSaldo, 4,
         "CREATE TABLE x(quantidade, empresa HIDDEN, almoxarifado HIDDEN, material HIDDEN, data HIDDEN)"},
        {cache, computeEstoque, 3, "CREATE TABLE x(valor, a1 HIDDEN, a2 HIDDEN, a3 HIDDEN)"},
        {cache, computeCustoMedio, 3, "CREATE TABLE x(valor, a1 HIDDEN, a2 HIDDEN, a3 HIDDEN)"},
        {cache, computeSaldoEstoque, 4,
         "CREATE TABLE x(quantidade, valor, empresa HIDDEN, almoxarifado HIDDEN, material HIDDEN, data HIDDEN)", 2},
    };
    const char* const tableNames[] = {"ppl_saldo_estoque_atual", "estoque_atual_almoxarifado", "custo_medio",
                                      "dre_saldo_estoque"};
    for (size_t i = 0; i < std::size(tables); ++i) {
        {
            std::lock_guard lock(cachesMutex);
            ++cache->references;
        }
        sqlite3_create_module_v2(db, tableNames[i], &functionModule, new TableFunction(tables[i]),
                                 releaseTableFunction);
    }
    sqlite3_trace_v2(db, SQLITE_TRACE_CLOSE, onTrace, cache);

    // A report reads a year of several large tables through many index
    // probes: give the report's schemas a page cache of their own size,
    // instead of 2 MB each. It grows only with the pages read (a report of a
    // year at four times the demo scale holds about 400 MB); the ceiling is
    // above that, so that other statements on the connection (a search, an
    // export) do not push the year's pages out and the next report re-reads
    // them from the file, time growing faster than the data. No memory
    // mapping: a file another process truncates would kill us with SIGBUS
    // instead of failing the statement.
    sqlite3_exec(db,
                 "PRAGMA mmap_size = 0;"
                 "PRAGMA talmo_mat.cache_size = -524288;"
                 "PRAGMA talmo_fin.cache_size = -524288;"
                 "PRAGMA talmo_nfe.cache_size = -131072;",
                 nullptr, nullptr, nullptr);
}

} // namespace talmo::server
