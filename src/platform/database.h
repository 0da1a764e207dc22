#pragma once

#include "platform/criteria.h"
#include "platform/db_error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace qx {

class ReadAside;
class Recordset;
class SqlDialect;

// Recordset types as the component names them.
enum class RecordsetType : int {
    Dynaset = 2,   // writes go through to the base table
    Snapshot = 4,  // a read-only copy: any write is refused
};

// Open options: kReadOnly makes a dynaset refuse writes too. kFetchOnFirstUse: the statement is
// checked at once (a missing table still fails the open) but its rows are fetched when the
// recordset is first asked anything, for the sets a window keeps at hand and may never read.
constexpr int kReadOnly = 4;
constexpr int kFetchOnFirstUse = 8;

enum class Backend { Sqlite, PostgreSql };

// What a connection string names.
struct ConnectionInfo {
    Backend backend = Backend::Sqlite;
    QString path;      // SQLite file
    QString host;      // PostgreSQL host name or socket directory (empty: default)
    int port = -1;     // -1: default
    QString user;
    QString password;
    QString database;  // PostgreSQL database name
};

// "sqlite:PATH", a plain path, "postgresql://user[:pw]@host[:port]/db",
// "postgresql://user@/db?host=/socket/dir" (a %2F-encoded socket directory as host works too).
// Throws DbError(Other) naming what is wrong with the text.
ConnectionInfo parseConnectionString(const QString& text);

// How a database is opened.
struct OpenOptions {
    // Read-only: nothing is written, not even the journal mode (SQLite) or a session setting
    // that writes; the server refuses writes (PostgreSQL).
    bool readOnly = false;
    // SQLite: create the file when it is absent. Otherwise an absent file is an error.
    bool create = true;
};

// One open connection to a company database. Every statement goes through here; values are
// always bound as parameters ("?" placeholders), never spliced into the text.
// Recordsets keep a reference to their Database: the Database must outlive them.
class Database {
public:
    // Opens the database (by default creating an empty SQLite file if absent). Throws
    // DbError(Other) with a one-line description naming what failed.
    static std::unique_ptr<Database> open(const QString& connectionString,
                                          OpenOptions options = {});
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Backend backend() const;
    const SqlDialect& dialect() const;
    const ConnectionInfo& info() const;
    QString connectionString() const;
    bool readOnly() const;

    // Whether this connection may change these tables: on SQLite a write transaction that
    // changes nothing, always rolled back; on PostgreSQL the server's read-only setting and the
    // role's privileges on the tables. False on a read-only connection.
    bool canWrite(const QStringList& tables);

    // A lost connection (the server went away, the company file vanished) is noticed by the
    // statement that fails: it throws DbError(ConnectionLost) and the connection is marked lost.
    // The next statement first connects again with the same parameters; outside a transaction
    // the failing statement itself is tried once more on a new connection. A transaction that
    // was open is gone: its command must run again.
    bool connectionLost() const;
    // Connects again now when the connection is marked lost. True when connected.
    bool reconnect();
    // A statement to run first thing once the lost connection is back (a lock to give back
    // that could not be given back while the server was away). Run on the next reconnect,
    // its failure ignored.
    void runWhenConnected(const QString& sql, const QVariantList& params);

    // Runs a statement without a result. Returns the number of rows affected.
    int execute(const QString& sql, const QVariantList& params = {});

    // Runs execute() and swallows any DbError (schema steps that ignore their failures).
    // Never call it inside a transaction: on PostgreSQL a failure would abort it.
    bool executeIgnoringErrors(const QString& sql);

    // source: a table name (no blank in it) or a query text with "?" for each of params.
    std::unique_ptr<Recordset> openRecordset(const QString& source,
                                             RecordsetType type = RecordsetType::Dynaset,
                                             int options = 0, const QVariantList& params = {});

    // Transactions. beginTrans takes the write lock at once (BEGIN IMMEDIATE on SQLite), so
    // that two workstations never deadlock on upgrading a read lock.
    void beginTrans();
    void commitTrans();
    void rollback();  // never throws; a no-op outside a transaction
    bool inTransaction() const;

    bool tableExists(const QString& table) const;
    // Primary-key columns of a table as the database names them (empty when it has none).
    QStringList primaryKey(const QString& table) const;

    // The cells of a query's rows as texts, row after row (a NULL reads as an empty text), for
    // reading many short rows without the bookkeeping of a recordset.
    std::vector<QString> selectTexts(const QString& sql, const QVariantList& params);

    // Low level, for the adapter's own classes: a prepared query with bound values, executed.
    // Throws DbError mapped by the dialect.
    QSqlQuery run(const QString& sql, const QVariantList& params);
    // Low level, for the recordsets' readers: the backend's own connection (sqlite3*, PGconn*)
    // in a variant, after the checks every statement makes first (a vanished company file, a
    // lost connection connected again). Throws DbError(ConnectionLost) when it cannot connect.
    QVariant nativeHandle();
    // Reads beside this connection's own work, on a connection of their own (read_aside.h):
    // made when first asked for and kept; null where none is offered.
    ReadAside* readAside();
    // Low level: the error a statement run through the backend's own library met (its code and
    // message), as the driver's failure of `sql` would be reported.
    DbError nativeError(int code, const QString& message, const QString& sql) const;

private:
    Database();
    void ensureConnected();
    // Runs one statement's `once` after those checks; a connection lost outside a transaction is
    // connected again and the statement run once more.
    template <class Statement>
    auto onConnection(Statement once);
    QSqlQuery runOnce(const QString& sql, const QVariantList& params);
    // A statement with bound values, prepared once and kept for the next time.
    int executePreparedOnce(const QString& sql, const QVariantList& params);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Runs `work` (a whole transaction, or a command's database part); when the connection was lost
// on the way, connects again and runs it once more. A second loss, or a server still away,
// reaches the caller as DbError(ConnectionLost).
template <class Work>
auto retryOnceOnLostConnection(Database& db, Work&& work)
{
    try {
        return work();
    } catch (const DbError& e) {
        if (e.kind() != DbErrorKind::ConnectionLost || !db.reconnect()) throw;
    }
    return work();
}

// Commits only when told to; otherwise rolls back when it leaves scope (also on exceptions).
class Transaction {
public:
    explicit Transaction(Database& db) : db_(db) { db_.beginTrans(); }
    ~Transaction()
    {
        if (!done_) db_.rollback();
    }
    void commit()
    {
        db_.commitTrans();
        done_ = true;
    }
    void rollback()
    {
        db_.rollback();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool done_ = false;
};

// The rows of a table or query, fetched when opened (and again by requery), with the
// navigation, search and edit operations the component uses.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    RecordsetType type() const;
    bool isOpen() const;
    bool updatable() const;  // a dynaset over a table name, without kReadOnly

    // Navigation over the visible rows (all rows, or the filtered ones).
    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    int recordCount() const;
    int absolutePosition() const;  // -1 at BOF/EOF
    void setAbsolutePosition(int position);

    // Fields of the current row. Names match without regard to case; an unknown name throws
    // DbError(Other). A NULL column gives an invalid/null QVariant.
    int fieldCount() const;
    QString fieldName(int index) const;
    bool hasField(const QString& name) const;
    QVariant field(const QString& name) const;
    QVariant field(int index) const;
    // Fast access by row number among the visible rows (for filling grids).
    QVariant value(int row, int fieldIndex) const;
    int fieldIndex(const QString& name) const;  // -1 when unknown

    // Find among the visible rows, from the first (findFirst) or after the current (findNext).
    // On a match the row becomes current; otherwise the position is unchanged and noMatch()
    // is true. Comparison is exact (text compares as text, numbers as numbers).
    void findFirst(const Criteria& criteria);
    void findFirst(const QString& criterionText);  // parsed by Criteria::parse
    void findNext(const Criteria& criteria);
    bool noMatch() const;

    // Restricts the visible rows to those matching (in their original order) and moves to the
    // first; fast on large recordsets (the rows are indexed by the first term's field once).
    void setFilter(const Criteria& criteria);
    void clearFilter();

    // Writes to the base table. Refused with DbError(Other) on a snapshot or read-only set.
    void addNew();
    void edit();
    void setField(const QString& name, const QVariant& value);
    void update();        // inserts or updates the row in the base table; throws mapped errors
    void cancelUpdate();
    void deleteCurrent(); // deletes the current row in the base table; RecordDeleted if gone

    void requery();  // fetches the rows again with the same source (filter kept)
    void close();

private:
    friend class Database;
    Recordset();
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qx
