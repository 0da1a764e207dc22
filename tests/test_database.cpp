// The database layer on SQLite and PostgreSQL: connection strings, criteria, recordsets
// (navigation, find, filter, writes, errors, other workstations' changes), transactions and the
// compact cells.

#include "platform/cell_store.h"
#include "platform/database.h"
#include "platform/native_lookup.h"
#include "platform/read_aside.h"
#include "platform/sql_dialect.h"
#include "support/company.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

using namespace qx;
using qx::test::BackendTest;
using qx::test::TestBackend;

namespace {

// A small parent/child pair with a foreign key and width-checked texts, made by the test itself.
class DatabaseTest : public qx::test::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped()) return;
        db = qx::test::openFreshDatabase(backend(), &cs);
        const SqlDialect& sql = db->dialect();
        db->execute(QStringLiteral("CREATE TABLE qx_parent (%1 PRIMARY KEY, %2, iQty %3)")
                        .arg(sql.textColumn(QStringLiteral("cCode"), 20),
                             sql.textColumn(QStringLiteral("cName"), 10), sql.doubleType()));
        db->execute(QStringLiteral("CREATE TABLE qx_child (id %1 PRIMARY KEY, %2 REFERENCES "
                                   "qx_parent(cCode), %3)")
                        .arg(sql.integerType(), sql.textColumn(QStringLiteral("cParent"), 20),
                             sql.textColumn(QStringLiteral("cNote"), 5)));
        db->execute(
            QStringLiteral("CREATE TABLE qx_nokey (cA varchar(10), iB %1)").arg(sql.integerType()));
        const char* rows[][3] = {{"P1", "一号", "1"}, {"P2", "二号", "2.5"}, {"a'b", "引号", ""}};
        for (const auto& r : rows)
            db->execute(
                QStringLiteral("INSERT INTO qx_parent (cCode, cName, iQty) VALUES (?, ?, ?)"),
                {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]),
                 *r[2] ? QVariant(QString::fromLatin1(r[2]).toDouble()) : QVariant()});
        for (int i = 1; i <= 6; ++i)
            db->execute(
                QStringLiteral("INSERT INTO qx_child (id, cParent, cNote) VALUES (?, ?, ?)"),
                {i, i % 2 ? QStringLiteral("P1") : QStringLiteral("P2"),
                 QStringLiteral("n%1").arg(i)});
    }

    // The kind of the DbError that f throws (fails the test when it throws none).
    template <class F>
    DbErrorKind kindOf(F f)
    {
        try {
            f();
        } catch (const DbError& e) {
            return e.kind();
        }
        ADD_FAILURE() << "no DbError thrown";
        return DbErrorKind::Other;
    }

    int count(const QString& table)
    {
        return qx::test::countRows(*db, "SELECT count(*) FROM " + table);
    }

    std::unique_ptr<Database> db;
    QString cs;
};

TEST(ConnectionString, ReadsEveryFormTheHostAccepts)
{
    // backend|path|host|port|user|password|database, as read from each form.
    const std::pair<const char*, const char*> forms[] = {
        {"/tmp/a.db", "S|/tmp/a.db||-1|||"},
        {"sqlite:/tmp/公司.db", "S|/tmp/公司.db||-1|||"},
        {"postgresql://u:p%40w@db.example:6543/acc", "P||db.example|6543|u|p@w|acc"},
        {"postgresql://postgres@/acc?host=/tmp/s d", "P||/tmp/s d|-1|postgres||acc"},
        {"postgresql://postgres@%2Frun%2Fpg:5433/acc", "P||/run/pg|5433|postgres||acc"},
    };
    for (const auto& [text, parts] : forms) {
        const ConnectionInfo i = parseConnectionString(QString::fromUtf8(text));
        EXPECT_EQ(QStringList({i.backend == Backend::Sqlite ? "S" : "P", i.path, i.host,
                               QString::number(i.port), i.user, i.password, i.database})
                      .join('|'),
                  QString::fromUtf8(parts))
            << text;
    }
    const auto sock =
        parseConnectionString(QStringLiteral("postgresql://postgres@/acc?host=/tmp/s d"));
    // The fixture's own writer reads back the same parts.
    EXPECT_EQ(parseConnectionString(qx::test::postgresConnectionString(sock)).host, sock.host);

    for (const char* bad : {"postgresql://u@h:99999/acc", "postgresql://u@h/",
                            "sqlite:", "postgresql://u@h/acc?sslmode=x"}) {
        try {
            parseConnectionString(QString::fromLatin1(bad));
            ADD_FAILURE() << bad << " accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbErrorKind::Other);
            EXPECT_TRUE(e.description().contains(QString::fromLatin1(bad))) << bad;
        }
    }
}

TEST(Criteria, MalformedTextIsRefusedWithItsText)
{
    for (const char* bad :
         {"", "   ", "c='a'b'", "c='a", "c=a", "c='1' or d='2'", "c='1' andd='2'", "c='1' and",
          "[c='1'", "c=='1'", "='1'", "c'1'", "c='1' d='2'", "c='1';drop table x", "c=1x"}) {
        try {
            Criteria::parse(QString::fromLatin1(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbErrorKind::Other);
            EXPECT_EQ(e.description(),
                      QStringLiteral("查找条件不正确：") + QString::fromLatin1(bad));
        }
    }
}

TEST(DatabaseOpen, FailureNamesWhatFailedAndWhy)
{
    qx::test::ensureApplication();
    const QString path = QDir::tempPath() + QStringLiteral("/qx-no-such-dir-4711/company.db");
    try {
        Database::open(path);
        ADD_FAILURE() << "opened a file in a missing directory";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::Other);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("不能打开数据库 ") + path))
            << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QLatin1Char('\n')));
    }

    // A file that is no database is noticed at once, not at the first query of a window.
    QTemporaryDir dir;
    const QString junk =
        qx::test::writeFile(dir.filePath(QStringLiteral("junk.db")), QByteArray(4096, 'x'));
    EXPECT_THROW(Database::open(junk), DbError);

    if (qx::test::postgresAvailable()) {
        ConnectionInfo info = parseConnectionString(qEnvironmentVariable("QX_TEST_PG"));
        info.database = QStringLiteral("qx_missing_db");
        try {
            Database::open(qx::test::postgresConnectionString(info));
            ADD_FAILURE() << "opened a missing PostgreSQL database";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("/qx_missing_db")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QStringLiteral("qx_missing_db\"")) ||
                        e.description().contains(QStringLiteral("does not exist")))
                << e.description().toStdString();
        }
    }
}

TEST_P(DatabaseTest, NavigationKeepsBofAndEofAsTheComponentExpects)
{
    auto empty = db->openRecordset(QStringLiteral("SELECT * FROM qx_parent WHERE cCode = ?"),
                                   RecordsetType::Snapshot, 0, {QStringLiteral("none")});
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_EQ(empty->fieldIndex(QStringLiteral("CNAME")), 1);
    EXPECT_THROW(empty->field(QStringLiteral("cName")), DbError);

    auto rs = db->openRecordset(QStringLiteral("SELECT cCode, iQty FROM qx_parent ORDER BY cCode"),
                                RecordsetType::Snapshot);
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_FALSE(rs->bof());
    EXPECT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(QStringLiteral("CCODE")).toString(), QStringLiteral("P1"));
    rs->moveLast();
    EXPECT_EQ(rs->absolutePosition(), 2);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    EXPECT_THROW(rs->moveNext(), DbError);
    rs->moveFirst();
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_FALSE(rs->eof());

    // Numbers come back as numbers, NULL as a null variant.
    rs->findFirst(QStringLiteral("cCode='P2'"));
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("iQty")).metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("iQty")).toDouble(), 2.5);
    rs->findFirst(QStringLiteral("cCode='P1'"));
    EXPECT_DOUBLE_EQ(rs->field(1).toDouble(), 1.0);
    rs->findFirst(Criteria::eq(QStringLiteral("cCode"), QStringLiteral("a'b")));
    EXPECT_TRUE(rs->field(QStringLiteral("iQty")).isNull());
}

TEST_P(DatabaseTest, SnapshotReadOnlyAndQuerySetsRefuseWrites)
{
    auto snap = db->openRecordset(QStringLiteral("qx_parent"), RecordsetType::Snapshot);
    auto readOnly =
        db->openRecordset(QStringLiteral("qx_parent"), RecordsetType::Dynaset, kReadOnly);
    auto query = db->openRecordset(QStringLiteral("SELECT * FROM qx_parent"));
    for (Recordset* rs : {snap.get(), readOnly.get(), query.get()}) {
        EXPECT_FALSE(rs->updatable());
        for (int op = 0; op < 3; ++op) {
            try {
                if (op == 0) rs->addNew();
                if (op == 1) rs->edit();
                if (op == 2) rs->deleteCurrent();
                ADD_FAILURE() << "write allowed, operation " << op;
            } catch (const DbError& e) {
                EXPECT_EQ(e.kind(), DbErrorKind::Other);
                EXPECT_EQ(e.description(), QStringLiteral("记录集为只读，不能更新。"));
            }
        }
    }
    EXPECT_EQ(count(QStringLiteral("qx_parent")), 3);

    EXPECT_TRUE(db->openRecordset(QStringLiteral("qx_parent"))->updatable());
}

TEST_P(DatabaseTest, FindComparesExactlyAndNeverParsesAValue)
{
    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM qx_parent ORDER BY cCode"));
    rs->findFirst(QStringLiteral("cCode='a''b'"));
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("cName")).toString(), QStringLiteral("引号"));

    // Exact: other case, trailing blank and a prefix do not match; the position stays.
    rs->findFirst(QStringLiteral("[cCode]='P1'"));
    ASSERT_FALSE(rs->noMatch());
    for (const char* near : {"p1", "P1 ", "P"}) {
        rs->findFirst(Criteria::eq(QStringLiteral("cCode"), QString::fromLatin1(near)));
        EXPECT_TRUE(rs->noMatch()) << near;
        EXPECT_EQ(rs->field(QStringLiteral("cCode")).toString(), QStringLiteral("P1"));
    }
    // Numbers numerically: the stored 2.5 is found by '2.50', NULL by nothing.
    rs->findFirst(QStringLiteral("iQty='2.50'"));
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->field(QStringLiteral("cCode")).toString(), QStringLiteral("P2"));
    rs->findFirst(Criteria::eq(QStringLiteral("iQty"), QVariant()));
    EXPECT_TRUE(rs->noMatch());

    // A lone quote inside a value is refused, never read as "a" followed by junk; so is a field
    // the set does not have.
    EXPECT_THROW(rs->findFirst(QStringLiteral("cCode='a'b'")), DbError);
    EXPECT_THROW(rs->findFirst(QStringLiteral("cMissing='x'")), DbError);

    // findNext walks on from the current row.
    auto lines = db->openRecordset(QStringLiteral("SELECT * FROM qx_child ORDER BY id"),
                                   RecordsetType::Snapshot);
    const auto p1 = Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P1"));
    QList<int> ids;
    for (lines->findFirst(p1); !lines->noMatch(); lines->findNext(p1))
        ids << lines->field(QStringLiteral("id")).toInt();
    EXPECT_EQ(ids, (QList<int>{1, 3, 5}));

    // A quote travels as a bound value into the database and back.
    db->execute(QStringLiteral("INSERT INTO qx_child (id, cParent, cNote) VALUES (?, ?, ?)"),
                {99, QStringLiteral("a'b"), QStringLiteral("x';--")});
    auto quoted = db->openRecordset(QStringLiteral("SELECT cNote FROM qx_child WHERE cParent = ?"),
                                    RecordsetType::Snapshot, 0, {QStringLiteral("a'b")});
    ASSERT_EQ(quoted->recordCount(), 1);
    EXPECT_EQ(quoted->field(0).toString(), QStringLiteral("x';--"));
}

TEST_P(DatabaseTest, FilterShowsOneParentsLinesAndSurvivesRequery)
{
    auto lines = db->openRecordset(QStringLiteral("SELECT * FROM qx_child ORDER BY id"),
                                   RecordsetType::Snapshot);
    lines->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P2")));
    ASSERT_EQ(lines->recordCount(), 3);
    EXPECT_EQ(lines->absolutePosition(), 0);
    EXPECT_EQ(lines->value(0, lines->fieldIndex(QStringLiteral("id"))).toInt(), 2);
    EXPECT_EQ(lines->value(2, lines->fieldIndex(QStringLiteral("id"))).toInt(), 6);
    lines->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P1"))
                         .andEq(QStringLiteral("cNote"), QStringLiteral("n3")));
    ASSERT_EQ(lines->recordCount(), 1);
    EXPECT_EQ(lines->field(QStringLiteral("id")).toInt(), 3);
    lines->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("nobody")));
    EXPECT_TRUE(lines->bof() && lines->eof());

    // Another workstation adds a line; requery brings it in and keeps the filter.
    auto other = Database::open(cs);
    other->execute(
        QStringLiteral("INSERT INTO qx_child (id, cParent, cNote) VALUES (7, 'P2', 'n7')"));
    lines->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P2")));
    EXPECT_EQ(lines->recordCount(), 3);
    lines->requery();
    EXPECT_EQ(lines->recordCount(), 4);
    lines->clearFilter();
    EXPECT_EQ(lines->recordCount(), 7);

    // A line edited through a dynaset moves to the filter of its new parent.
    auto dyn = db->openRecordset(QStringLiteral("qx_child"));
    dyn->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P1")));
    ASSERT_EQ(dyn->recordCount(), 3);
    dyn->edit();
    dyn->setField(QStringLiteral("cParent"), QStringLiteral("P2"));
    dyn->update();
    dyn->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P1")));
    EXPECT_EQ(dyn->recordCount(), 2);
    dyn->setFilter(Criteria::eq(QStringLiteral("cParent"), QStringLiteral("P2")));
    EXPECT_EQ(dyn->recordCount(), 5);
}

TEST_P(DatabaseTest, FilterFindsTextsByTextAndNumbersByNumberAlsoInRowsAddedLater)
{
    auto dyn = db->openRecordset(QStringLiteral("qx_parent"));
    const QString qty = QStringLiteral("iQty"), code = QStringLiteral("cCode");
    dyn->setFilter(Criteria::eq(qty, 2.5));  // the rows are indexed by quantity from here on
    ASSERT_EQ(dyn->recordCount(), 1);
    dyn->addNew();
    dyn->setField(code, QStringLiteral("P0"));
    dyn->setField(qty, 0.0);
    dyn->update();
    const struct {
        QString field;
        QVariant value;
        QStringList codes;
    } cases[] = {
        {qty, 2.5, {"P2"}},
        {qty, QStringLiteral("2.5"), {"P2"}},  // a text that reads as the number
        {qty, -0.0, {"P0"}},                   // the row added after the index was made
        {qty, QStringLiteral("abc"), {}},
        {qty, QVariant(QMetaType::fromType<double>()), {}},  // NULL equals nothing
        {code, QStringLiteral("a'b"), {"a'b"}},
        {code, QStringLiteral("p1"), {}},
        {code, 1, {}},
    };
    for (const auto& c : cases) {
        dyn->setFilter(Criteria::eq(c.field, c.value));
        QStringList got;
        for (int r = 0; r < dyn->recordCount(); ++r)
            got << dyn->value(r, dyn->fieldIndex(code)).toString();
        EXPECT_EQ(got, c.codes) << c.field.toStdString() << " = "
                                << c.value.toString().toStdString();
    }
}

TEST_P(DatabaseTest, SetFetchedOnFirstUseShowsTheRowsOfThatMomentAndRequeryReadsAtOnce)
{
    EXPECT_THROW(
        db->openRecordset(QStringLiteral("qx_missing"), RecordsetType::Dynaset, kFetchOnFirstUse),
        DbError);
    auto lines =
        db->openRecordset(QStringLiteral("qx_child"), RecordsetType::Dynaset, kFetchOnFirstUse);
    auto requeried =
        db->openRecordset(QStringLiteral("qx_child"), RecordsetType::Dynaset, kFetchOnFirstUse);
    auto other = Database::open(cs);
    const QString insert =
        QStringLiteral("INSERT INTO qx_child (id, cParent, cNote) VALUES (?, 'P2', 'n')");
    other->execute(insert, {7});
    requeried->requery();
    EXPECT_EQ(lines->recordCount(), 7);
    // From then on both are sets like any other: another workstation's row waits for requery.
    other->execute(insert, {8});
    EXPECT_EQ(lines->recordCount(), 7);
    EXPECT_EQ(requeried->recordCount(), 7);
    lines->requery();
    EXPECT_EQ(lines->recordCount(), 8);
}

TEST_P(DatabaseTest, DatabaseErrorsArriveWithTheirKind)
{
    // Over-long text in a checked column.
    EXPECT_EQ(kindOf([&] {
                  db->execute(QStringLiteral("INSERT INTO qx_parent (cCode, cName) VALUES (?, ?)"),
                              {QStringLiteral("P5"), QStringLiteral("十一个汉字的名称太长了啊")});
              }),
              DbErrorKind::TooLong);
    // A parent that lines still refer to.
    EXPECT_EQ(kindOf([&] {
                  db->execute(QStringLiteral("DELETE FROM qx_parent WHERE cCode = ?"),
                              {QStringLiteral("P1")});
              }),
              DbErrorKind::InUse);
    // A line whose parent is gone.
    EXPECT_EQ(kindOf([&] {
                  db->execute(QStringLiteral("INSERT INTO qx_child (id, cParent) VALUES (?, ?)"),
                              {50, QStringLiteral("gone")});
              }),
              DbErrorKind::RecordDeleted);
    EXPECT_EQ(kindOf([&] {
                  db->execute(QStringLiteral("INSERT INTO qx_parent (cCode) VALUES (?)"),
                              {QStringLiteral("P1")});
              }),
              DbErrorKind::Duplicate);
    EXPECT_EQ(kindOf([&] { db->openRecordset(QStringLiteral("qx_missing")); }), DbErrorKind::Other);
    EXPECT_EQ(kindOf([&] { db->openRecordset(QStringLiteral("SELECT nothing FROM qx_parent")); }),
              DbErrorKind::Other);
    EXPECT_EQ(kindOf([&] {
                  db->execute(QStringLiteral("INSERT INTO qx_child (id, cParent) VALUES (?, ?)"),
                              {QStringLiteral("abc"), QStringLiteral("P1")});
              }),
              DbErrorKind::Other);  // not a number for an integer key

    // Through a dynaset too; the failed update leaves the fetched row as it was.
    auto rs = db->openRecordset(QStringLiteral("qx_parent"));
    rs->findFirst(QStringLiteral("cCode='P2'"));
    rs->edit();
    rs->setField(QStringLiteral("cName"), QStringLiteral("这是一个过长的名称文字"));
    EXPECT_EQ(kindOf([&] { rs->update(); }), DbErrorKind::TooLong);
    rs->cancelUpdate();
    EXPECT_EQ(rs->field(QStringLiteral("cName")).toString(), QStringLiteral("二号"));
    rs->findFirst(QStringLiteral("cCode='P1'"));
    EXPECT_EQ(kindOf([&] { rs->deleteCurrent(); }), DbErrorKind::InUse);
    EXPECT_EQ(count(QStringLiteral("qx_parent")), 3);
}

TEST_P(DatabaseTest, RowRemovedByAnotherWorkstationIsRecordDeleted)
{
    auto lines = db->openRecordset(QStringLiteral("qx_child"));
    auto nokey = db->openRecordset(QStringLiteral("qx_nokey"));
    db->execute(QStringLiteral("INSERT INTO qx_nokey (cA, iB) VALUES (?, ?)"),
                {QStringLiteral("x"), QVariant()});
    nokey->requery();
    ASSERT_EQ(nokey->recordCount(), 1);

    auto other = Database::open(cs);
    other->execute(QStringLiteral("DELETE FROM qx_child"));
    other->execute(QStringLiteral("DELETE FROM qx_nokey"));

    lines->findFirst(QStringLiteral("id='4'"));
    ASSERT_FALSE(lines->noMatch());
    lines->edit();
    lines->setField(QStringLiteral("cNote"), QStringLiteral("new"));
    EXPECT_EQ(kindOf([&] { lines->update(); }), DbErrorKind::RecordDeleted);
    lines->cancelUpdate();
    EXPECT_EQ(kindOf([&] { lines->deleteCurrent(); }), DbErrorKind::RecordDeleted);

    // Without a primary key every column locates the row, NULL included.
    nokey->edit();
    nokey->setField(QStringLiteral("iB"), 1);
    EXPECT_EQ(kindOf([&] { nokey->update(); }), DbErrorKind::RecordDeleted);
    other->execute(QStringLiteral("INSERT INTO qx_nokey (cA, iB) VALUES (?, ?)"),
                   {QStringLiteral("x"), QVariant()});
    nokey->edit();
    nokey->setField(QStringLiteral("iB"), 1);
    nokey->update();
    auto check =
        other->openRecordset(QStringLiteral("SELECT iB FROM qx_nokey"), RecordsetType::Snapshot);
    EXPECT_EQ(check->field(0).toInt(), 1);

    // Deleting through a dynaset leaves the next row for moveNext.
    other->execute(QStringLiteral(
        "INSERT INTO qx_child (id, cParent) VALUES (1, 'P1'), (2, 'P1'), (3, 'P2')"));
    lines->requery();
    ASSERT_EQ(lines->recordCount(), 3);
    lines->findFirst(QStringLiteral("id='2'"));
    lines->deleteCurrent();
    lines->moveNext();
    EXPECT_EQ(lines->field(QStringLiteral("id")).toInt(), 3);
    EXPECT_EQ(lines->recordCount(), 2);
    EXPECT_EQ(count(QStringLiteral("qx_child")), 2);
}

TEST_P(DatabaseTest, TransactionGuardRollsBackUnlessCommitted)
{
    try {
        Transaction t(*db);
        EXPECT_TRUE(db->inTransaction());
        EXPECT_THROW(db->beginTrans(), DbError);  // no nesting
        db->execute(QStringLiteral("DELETE FROM qx_child"));
        db->execute(QStringLiteral("INSERT INTO qx_parent (cCode) VALUES (?)"),
                    {QStringLiteral("P1")});
        ADD_FAILURE() << "duplicate accepted";
        t.commit();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbErrorKind::Duplicate);
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(QStringLiteral("qx_child")), 6);

    {
        Transaction t(*db);
        db->execute(QStringLiteral("DELETE FROM qx_child WHERE cParent = ?"),
                    {QStringLiteral("P2")});
        t.commit();
    }
    EXPECT_EQ(count(QStringLiteral("qx_child")), 3);
    auto other = Database::open(cs);
    auto seen = other->openRecordset(QStringLiteral("SELECT count(*) FROM qx_child"),
                                     RecordsetType::Snapshot);
    EXPECT_EQ(seen->field(0).toInt(), 3);

    db->rollback();  // outside a transaction: nothing happens
    EXPECT_THROW(db->commitTrans(), DbError);
}

// Reads aside run on a connection of their own in another thread, inside the caller's write
// transaction: they see what another workstation committed, not what the caller has written but
// not committed, and the caller's commit once it is made. The connection is kept between reads,
// and what a read throws reaches the caller. Offered only where the writer stops every other
// writer (SQLite), and never on a read-only connection.
TEST_P(DatabaseTest, ReadsAsideSeeTheCommittedRowsOnly)
{
    if (backend() != TestBackend::Sqlite) {
        EXPECT_EQ(db->readAside(), nullptr);
        return;
    }
    EXPECT_EQ(Database::open(cs, {true, false})->readAside(), nullptr);
    ReadAside* aside = db->readAside();
    ASSERT_NE(aside, nullptr);
    EXPECT_EQ(db->readAside(), aside);
    auto other = Database::open(cs);
    other->execute(
        QStringLiteral("INSERT INTO qx_child (id, cParent, cNote) VALUES (7, 'P1', 'n7')"));

    struct Seen {
        int children = -1;
        Database* connection = nullptr;
        std::thread::id thread;
    };
    const auto seeAside = [&] {
        Seen seen;
        aside
            ->start([&](Database* side) {
                ASSERT_NE(side, nullptr);
                seen.children =
                    qx::test::countRows(*side, QStringLiteral("SELECT count(*) FROM qx_child"));
                seen.connection = side;
                seen.thread = std::this_thread::get_id();
            })
            .get();
        return seen;
    };
    Seen before;
    {
        Transaction tx(*db);
        db->execute(QStringLiteral("DELETE FROM qx_child WHERE cParent = ?"),
                    {QStringLiteral("P1")});
        before = seeAside();
        EXPECT_EQ(before.children, 7);
        tx.commit();
    }
    const Seen after = seeAside();
    EXPECT_EQ(after.children, 3);
    EXPECT_NE(before.thread, std::this_thread::get_id());
    EXPECT_EQ(after.connection, before.connection);
    EXPECT_THROW(
        aside->start([](Database* side) { side->execute(QStringLiteral("SELECT * FROM qx_none")); })
            .get(),
        DbError);
}

TEST_P(DatabaseTest, ARepeatedStatementWorksAgainAfterItFailedInATransaction)
{
    // The same statement text with bound values, again and again: failing inside a transaction
    // (a duplicate, then a foreign key), rolled back, and run again; nothing half-written stays.
    const QString insert = QStringLiteral("INSERT INTO qx_parent (cCode, cName) VALUES (?, ?)");
    const QString line = QStringLiteral("INSERT INTO qx_child (id, cParent) VALUES (?, ?)");
    db->execute(insert, {QStringLiteral("R1"), QStringLiteral("one")});
    struct Step {
        QVariantList parent, child;
        DbErrorKind failure;
    };
    const Step steps[] = {
        {{QStringLiteral("R2"), QStringLiteral("two")},
         {70, QStringLiteral("R1")},
         DbErrorKind::Other},
        {{QStringLiteral("R1"), QStringLiteral("dup")},
         {71, QStringLiteral("R1")},
         DbErrorKind::Duplicate},
        {{QStringLiteral("R3"), QStringLiteral("three")},
         {72, QStringLiteral("gone")},
         DbErrorKind::RecordDeleted},
    };
    for (const Step& step : steps) {
        Transaction t(*db);
        try {
            db->execute(insert, step.parent);
            db->execute(line, step.child);
            t.commit();
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), step.failure) << qPrintable(step.parent.front().toString());
        }
    }
    // Only the first step committed (its "failure" never came); the others left nothing.
    auto rs = db->openRecordset(
        QStringLiteral("SELECT cCode FROM qx_parent WHERE cCode IN (?, ?, ?) ORDER BY cCode"),
        RecordsetType::Snapshot, 0,
        {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")});
    ASSERT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(rs->value(1, 0).toString(), QStringLiteral("R2"));
    EXPECT_EQ(db->execute(insert, {QStringLiteral("R3"), QStringLiteral("three")}), 1);
    EXPECT_EQ(db->execute(line, {73, QStringLiteral("R3")}), 1);
}

QX_INSTANTIATE_BACKENDS(DatabaseTest);

}  // namespace

// In-process lookups (SQLite): many keys bound as one value come back from json_each each as it
// went in and in its place (quotes, backslashes, control characters, Chinese, empty), and typed
// cells come back as the library holds them.
TEST_P(DatabaseTest, NativeLookupReadsManyKeysAndTypedCellsAsStored)
{
    NativeLookup echo(*db,
                      QStringLiteral("select k.key,k.value,typeof(k.value) from json_each(?) k"));
    if (!echo.available()) GTEST_SKIP() << "in-process statements are SQLite's";
    const std::vector<QByteArray> keys{"skipped",
                                       "P1",
                                       "a\"b",
                                       "c\\d",
                                       QByteArray("e\x01\x1f"
                                                  "f"),
                                       QByteArray("件号"),
                                       QByteArray(""),
                                       "/\x7f"};
    std::vector<std::pair<qint64, QByteArray>> rows;
    ASSERT_TRUE(echo.visit(jsonKeyArray(keys, 1, keys.size()), [&](const NativeLookup::Row& row) {
        EXPECT_EQ(row.text(2), "text");
        rows.emplace_back(row.integer(0), row.text(1).toByteArray());
    }));
    ASSERT_EQ(rows.size(), keys.size() - 1);
    for (size_t i = 1; i < keys.size(); ++i) {
        EXPECT_EQ(rows[i - 1].first, qint64(i - 1)) << i;
        EXPECT_EQ(rows[i - 1].second, keys[i]) << i;
    }

    NativeLookup parent(*db,
                        QStringLiteral("select iQty,cName,cCode from qx_parent where cCode=?"));
    const struct {
        const char* code;
        QVariant qty;
    } cases[] = {{"P2", QVariant(2.5)}, {"a'b", QVariant()}};
    for (const auto& c : cases) {
        QVariantList row;
        ASSERT_TRUE(parent.values(c.code, row));
        ASSERT_EQ(row.size(), 3) << c.code;
        EXPECT_EQ(row[0].metaType(), c.qty.metaType()) << c.code;
        EXPECT_EQ(row[0], c.qty) << c.code;
        EXPECT_EQ(row[2], QString::fromUtf8(c.code)) << c.code;
    }
}

// ---------------------------------------------------------------------------------------------
// Recordset rows held compactly: every cell reads back exactly as the driver gave it (type,
// null-ness, text), through repeated values, columns of all-different texts, later edits and
// added rows.
namespace {

// Same type, same null-ness, same value.
void expectSame(const QVariant& got, const QVariant& want, const std::string& where)
{
    EXPECT_EQ(got.metaType(), want.metaType()) << where;
    EXPECT_EQ(got.isNull(), want.isNull()) << where;
    if (want.metaType().id() == QMetaType::QString) {
        const QString g = got.toString(), w = want.toString();
        EXPECT_EQ(g, w) << where;
        EXPECT_EQ(g.isNull(), w.isNull()) << where;
    } else if (!want.isNull()) {
        EXPECT_EQ(got, want) << where;
    }
}

}  // namespace

TEST(CellStore, EveryKindOfCellReadsBackAsGiven)
{
    // Column 0 repeats a few texts; column 1 has texts that all differ (kept apart after a while)
    // mixed with empty and null texts; column 2 numbers of several types with nulls; column 3
    // other types, one value per cell.
    std::vector<std::vector<QVariant>> want;
    for (int r = 0; r < 3000; ++r) {
        std::vector<QVariant> row(4);
        row[0] = QStringList{"个", "箱", "D1"}[r % 3];
        if (r % 97 == 0)
            row[1] = QVariant(QMetaType::fromType<QString>());
        else if (r % 89 == 0)
            row[1] = QString(QLatin1String(""));
        else if (r % 83 == 0)
            row[1] = QString();
        else
            row[1] = QStringLiteral("物料%1").arg(r);
        switch (r % 6) {
            case 0:
                row[2] = 1.5 + r % 4;
                break;
            case 1:
                row[2] = qlonglong(r % 5);
                break;
            case 2:
                row[2] = int(r % 5);
                break;  // the same digits as the qlonglongs, another type
            case 3:
                row[2] = QVariant(QMetaType::fromType<double>());
                break;
            case 4:
                row[2] = r % 2 == 0;
                break;
            default:
                row[2] = double(r % 5);
                break;  // the same numbers as the integers, as doubles
        }
        row[3] = r % 2 ? QVariant(QByteArray("b") + QByteArray::number(r))
                       : QVariant(QDate(2024, 1, 1 + r % 28));
        want.push_back(row);
    }
    CellStore store;
    store.reset(4);
    for (const auto& row : want) {
        for (int c = 0; c < 4; ++c) store.push(c, row[size_t(c)]);
        store.endRow();
    }
    store.finish();
    ASSERT_EQ(store.rows(), want.size());

    // Edits after the fetch: a column of one-byte references gets more values than fit.
    for (int r = 0; r < 600; ++r) {
        auto row = want[size_t(r)];
        row[0] = QStringLiteral("新%1").arg(r);
        row[2] = qlonglong(100000 + r);
        store.setRow(size_t(r), row);
        want[size_t(r)] = row;
    }
    const std::vector<QVariant> added{QStringLiteral("个"), QStringLiteral("added"), 7.25,
                                      QVariant()};
    store.appendRow(added);
    want.push_back(added);

    for (size_t r = 0; r < want.size(); ++r)
        for (int c = 0; c < 4; ++c)
            expectSame(store.at(r, c), want[r][size_t(c)],
                       "row " + std::to_string(r) + " col " + std::to_string(c));
    EXPECT_EQ(store.row(5).size(), 4u);
}

TEST(CellStore, ColumnOfTensOfThousandsOfCodesReadsBack)
{
    // More distinct texts than two-byte references hold, each repeated once, fetched the way the
    // drivers hand them over; then a row changed after the fetch.
    std::vector<QVariant> want;
    CellStore store;
    store.reset(1);
    for (int i = 0; i < 80000; ++i) {
        const int k = i % 2 ? i / 2 : 39999 - i / 2;
        const QByteArray code = "I" + QByteArray::number(k) + (k % 5 ? "" : "物料");
        store.pushText(0, code.constData(), int(code.size()));
        store.endRow();
        want.push_back(QString::fromUtf8(code));
    }
    store.finish();
    store.setRow(70001, {QStringLiteral("新")});
    want[70001] = QStringLiteral("新");
    ASSERT_EQ(store.rows(), want.size());
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(store.at(r, 0), want[r]) << r;
    }
}

class RecordsetCells : public BackendTest {};

TEST_P(RecordsetCells, CellsAreTheDriversOwnValues)
{
    auto db = test::openFreshCompany(backend());
    {
        Transaction t(*db);
        for (int i = 0; i < 1500; ++i)
            db->execute(
                QStringLiteral(
                    "insert into Inventory(cInvCode,cInvName,cInvStd,cInvM_Unit,iInvExchRate,"
                    "iInvRCost,bFree1) values(?,?,?,?,?,?,?)"),
                {QStringLiteral("I%1").arg(i, 5, 10, QLatin1Char('0')),
                 QStringLiteral("物料'%1").arg(i),
                 i % 7 ? QVariant(QStringLiteral("规格%1").arg(i % 7)) : QVariant(),
                 i % 2 ? QStringLiteral("个") : QString(QLatin1String("")),
                 i % 3 ? QVariant(12.5) : QVariant(), double(i % 11), i % 2});
        t.commit();
    }
    const QString sql = QStringLiteral("select * from Inventory order by cInvCode");
    auto rs = db->openRecordset(sql, RecordsetType::Snapshot);
    QSqlQuery q = db->run(sql, {});
    const int n = q.record().count();
    int r = 0;
    while (q.next()) {
        ASSERT_LT(r, rs->recordCount());
        for (int c = 0; c < n; ++c)
            expectSame(rs->value(r, c), q.value(c),
                       "row " + std::to_string(r) + " col " + std::to_string(c));
        ++r;
    }
    EXPECT_EQ(r, rs->recordCount());

    // Field names as the driver spells them, a join's repeated column included.
    db->execute(QStringLiteral("insert into ProductStructure(cPSPCode,cDepCode) values(?,?)"),
                {QStringLiteral("I00001"), QStringLiteral("D1")});
    db->execute(
        QStringLiteral("insert into ProductStructures(cPSPCode,cPSCode,iPSQuantity) values(?,?,?)"),
        {QStringLiteral("I00001"), QStringLiteral("I00002"), 2.5});
    const QString joined = QStringLiteral(
        "SELECT ProductStructure.*, ProductStructures.* FROM ProductStructure INNER JOIN "
        "ProductStructures ON "
        "ProductStructure.cPSPCode = ProductStructures.cPSPCode");
    auto js = db->openRecordset(joined, RecordsetType::Snapshot);
    QSqlQuery jq = db->run(joined, {});
    ASSERT_EQ(js->fieldCount(), jq.record().count());
    for (int c = 0; c < js->fieldCount(); ++c)
        EXPECT_EQ(js->fieldName(c), jq.record().fieldName(c)) << c;
    ASSERT_TRUE(jq.next());
    for (int c = 0; c < js->fieldCount(); ++c)
        expectSame(js->value(0, c), jq.value(c), "joined col " + std::to_string(c));

    // Filter, find and an edit through the dynaset see the same values.
    auto dyn = db->openRecordset(QStringLiteral("Inventory"));
    dyn->setFilter(Criteria::eq(QStringLiteral("cInvM_Unit"), QStringLiteral("个")));
    EXPECT_EQ(dyn->recordCount(), 750);
    dyn->findFirst(Criteria::eq(QStringLiteral("cInvCode"), QStringLiteral("I01001")));
    ASSERT_FALSE(dyn->noMatch());
    EXPECT_EQ(dyn->field(QStringLiteral("cInvName")).toString(), QStringLiteral("物料'1001"));
    dyn->edit();
    dyn->setField(QStringLiteral("cInvName"), QStringLiteral("改名"));
    dyn->update();
    EXPECT_EQ(dyn->field(QStringLiteral("cInvName")).toString(), QStringLiteral("改名"));
    dyn->requery();
    dyn->findFirst(Criteria::eq(QStringLiteral("cInvName"), QStringLiteral("改名")));
    ASSERT_FALSE(dyn->noMatch());
    EXPECT_EQ(dyn->field(QStringLiteral("cInvCode")).toString(), QStringLiteral("I01001"));
}

TEST_P(RecordsetCells, NumbersOfEveryColumnTypeAreTheDriversOwn)
{
    // Each expression read as the recordset reads it and as the driver reads it: signs, widths,
    // fractions and exponents of every number type a statement can give, and nulls of each.
    const char* const expressions[] = {
        "cast(-5 as smallint)",
        "cast(32767 as smallint)",
        "cast(-70000 as integer)",
        "cast(2147483647 as integer)",
        "cast(-5000000000 as bigint)",
        "cast(0.1 as real)",
        "cast(-3.4e38 as real)",
        "cast(-1.5e300 as double precision)",
        "cast(2.5e-300 as double precision)",
        "cast(-12345.678901 as numeric)",
        "cast(0.00001234 as numeric(20,10))",
        "cast(100000000000000000000 as numeric)",
        "cast(0 as numeric)",
        "cast(9999.0001 as numeric)",
        "1 = 1",
        "1 = 0",
        "cast(null as integer)",
        "cast(null as numeric)",
        "cast(null as double precision)",
        "cast(null as bigint)",
        "cast(null as varchar(5))",
    };
    auto db = test::openFreshCompany(backend());
    for (const char* e : expressions) {
        const QString sql = QStringLiteral("select ") + QLatin1String(e) + QStringLiteral(" as v");
        auto rs = db->openRecordset(sql, RecordsetType::Snapshot);
        QSqlQuery q = db->run(sql, {});
        ASSERT_TRUE(q.next()) << e;
        ASSERT_EQ(rs->recordCount(), 1) << e;
        expectSame(rs->value(0, 0), q.value(0), e);
    }
}

QX_INSTANTIATE_BACKENDS(RecordsetCells);
