/*
 * Checks the three-way merge of connection profiles and of group names. Base is the file as this
 * copy last saw it, held is this copy's list now, and current is the file as another copy left it.
 * Each held profile is tied to a base entry through storedProfileKeys, or to none when added here.
 * merge_data passes only an index, and merge rebuilds the table from rows() and compares what
 * mergeProfileChanges writes, and where each held profile landed, or else the refusal it gives.
 * groupNames feeds plain string lists to mergeGroupNames.
 */
#include "ConnectionInfo.h"
#include "ProfileMerge.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Host defaults to h and group to empty, so describe shows a default profile as name|h|.
ConnectionInfo profile(const QString &name, const QString &host = u"h"_s,
                       const QString &group = QString())
{
    ConnectionInfo info;
    info.displayName = name;
    info.host = host;
    info.group = group;
    return info;
}

// A profile of this copy that was the file's profile `b`: `profile` as it is held now.
HeldProfile was(const QList<ConnectionInfo> &base, qsizetype b, const ConnectionInfo &profile)
{
    // The key is taken from base at index b, so b must be a valid index into base.
    return {storedProfileKeys(base).at(b), profile};
}

HeldProfile unchanged(const QList<ConnectionInfo> &base, qsizetype b)
{
    return was(base, b, base.at(b));
}

HeldProfile added(const ConnectionInfo &profile)
{
    // No key: the merge treats this as a profile new in this copy, and the rows expect it written
    // even though current never held it.
    return {std::nullopt, profile};
}

// "name|host|group" per profile.
QStringList describe(const QList<ConnectionInfo> &profiles)
{
    QStringList lines;
    for (const ConnectionInfo &p : profiles)
        lines.append(p.displayName + u'|' + p.host + u'|' + p.group);
    return lines;
}

// One merge case; when refusal is set, written and heldAt stay empty and merge checks only the
// error.
struct Row
{
    const char *tag;
    QList<ConnectionInfo> base;    // the file as this copy last read or wrote it
    QList<HeldProfile> held;       // this copy's profiles, in tree order
    QList<ConnectionInfo> current; // the file as another copy left it
    QStringList written;           // what the merge writes; nothing when it refuses
    // -1 marks a held profile left out of what is written, as in the rows where another copy
    // deleted or renamed it.
    QList<qsizetype> heldAt;       // where each held profile is in it
    QString refusal = {};
};

QList<Row> rows()
{
    // Example from added_under_a_name_taken_elsewhere: this copy adds c with host mine while
    // another copy added c with host theirs, so theirs keeps c, mine is written last as c (2), and
    // heldAt is {0, 1, 3}.
    const QList<ConnectionInfo> ab{profile(u"a"_s), profile(u"b"_s)};
    // Example from moved_here_goes_last: a, moved here from group G to H, is written after
    // everything current holds, including d added elsewhere, so heldAt is {3, 0, 1}.
    const QList<ConnectionInfo> grouped{profile(u"a"_s, u"h"_s, u"G"_s),
                                        profile(u"b"_s, u"h"_s, u"G"_s), profile(u"c"_s)};
    // Two profiles of one name, as older files may hold them, and one of another.
    const QList<ConnectionInfo> twins{profile(u"P"_s, u"h1"_s), profile(u"P"_s, u"h2"_s),
                                      profile(u"q"_s)};
    // merge checks only that the error starts with one of these messages followed by a line break.
    const QString changed = u"'a' was changed in another copy of the program."_s;
    const QString deleted = u"'a' was deleted in another copy of the program."_s;
    // In twins_first_deleted_elsewhere the stored keys tell the two P profiles apart: the first,
    // gone from current, gets -1, while the second maps to index 0 of what is written; in
    // renamed_elsewhere_not_written_back held a likewise gets -1 once current holds a-B instead.
    return {
        {"file_as_seen_keeps_held_order",
         ab,
         {unchanged(ab, 1), unchanged(ab, 0), added(profile(u"c"_s))},
         ab,
         {u"b|h|"_s, u"a|h|"_s, u"c|h|"_s},
         {0, 1, 2}},
        {"added_here_and_elsewhere",
         ab,
         {unchanged(ab, 0), unchanged(ab, 1), added(profile(u"c"_s))},
         ab + QList{profile(u"d"_s)},
         {u"a|h|"_s, u"b|h|"_s, u"d|h|"_s, u"c|h|"_s},
         {0, 1, 3}},
        {"added_under_a_name_taken_elsewhere",
         ab,
         {unchanged(ab, 0), unchanged(ab, 1), added(profile(u"c"_s, u"mine"_s))},
         ab + QList{profile(u"c"_s, u"theirs"_s)},
         {u"a|h|"_s, u"b|h|"_s, u"c|theirs|"_s, u"c (2)|mine|"_s},
         {0, 1, 3}},
        {"edited_here_added_elsewhere",
         ab,
         {was(ab, 0, profile(u"a"_s, u"new"_s)), unchanged(ab, 1)},
         ab + QList{profile(u"c"_s)},
         {u"a|new|"_s, u"b|h|"_s, u"c|h|"_s},
         {0, 1}},
        {"edited_elsewhere_kept",
         ab,
         {unchanged(ab, 0), was(ab, 1, profile(u"b"_s, u"mine"_s))},
         {profile(u"a"_s, u"theirs"_s), profile(u"b"_s)},
         {u"a|theirs|"_s, u"b|mine|"_s},
         {0, 1}},
        {"edited_alike_in_both",
         ab,
         {was(ab, 0, profile(u"a"_s, u"same"_s)), unchanged(ab, 1)},
         {profile(u"a"_s, u"same"_s), profile(u"b"_s)},
         {u"a|same|"_s, u"b|h|"_s},
         {0, 1}},
        {"edited_in_both",
         ab,
         {was(ab, 0, profile(u"a"_s, u"mine"_s)), unchanged(ab, 1)},
         {profile(u"a"_s, u"theirs"_s), profile(u"b"_s)},
         {},
         {},
         changed},
        {"renamed_here_to_a_name_taken_elsewhere",
         ab,
         {was(ab, 0, profile(u"x"_s)), unchanged(ab, 1)},
         ab + QList{profile(u"x"_s, u"theirs"_s)},
         {u"x (2)|h|"_s, u"b|h|"_s, u"x|theirs|"_s},
         {0, 1}},
        {"moved_here_goes_last",
         grouped,
         {was(grouped, 0, profile(u"a"_s, u"h"_s, u"H"_s)), unchanged(grouped, 1),
          unchanged(grouped, 2)},
         grouped + QList{profile(u"d"_s)},
         {u"b|h|G"_s, u"c|h|"_s, u"d|h|"_s, u"a|h|H"_s},
         {3, 0, 1}},
        {"moved_elsewhere_kept",
         grouped,
         {unchanged(grouped, 0), unchanged(grouped, 1), unchanged(grouped, 2),
          added(profile(u"d"_s))},
         {profile(u"a"_s, u"h"_s, u"H"_s), grouped[1], grouped[2]},
         {u"a|h|H"_s, u"b|h|G"_s, u"c|h|"_s, u"d|h|"_s},
         {0, 1, 2, 3}},
        {"deleted_here",
         ab,
         {unchanged(ab, 1)},
         ab + QList{profile(u"c"_s)},
         {u"b|h|"_s, u"c|h|"_s},
         {0}},
        {"deleted_here_edited_elsewhere",
         ab,
         {unchanged(ab, 1)},
         {profile(u"a"_s, u"theirs"_s), profile(u"b"_s)},
         {},
         {},
         changed},
        // The connection may be open here: the profile stays out all the same.
        {"deleted_elsewhere_not_written_back",
         ab,
         {unchanged(ab, 0), unchanged(ab, 1), added(profile(u"c"_s))},
         {profile(u"b"_s)},
         {u"b|h|"_s, u"c|h|"_s},
         {-1, 0, 1}},
        {"renamed_elsewhere_not_written_back",
         ab,
         {unchanged(ab, 0), unchanged(ab, 1)},
         {profile(u"a-B"_s), profile(u"b"_s)},
         {u"a-B|h|"_s, u"b|h|"_s},
         {-1, 1}},
        {"deleted_elsewhere_edited_here",
         ab,
         {was(ab, 0, profile(u"a"_s, u"mine"_s)), unchanged(ab, 1)},
         {profile(u"b"_s)},
         {},
         {},
         deleted},
        {"renamed_elsewhere_edited_here",
         ab,
         {was(ab, 0, profile(u"a"_s, u"mine"_s)), unchanged(ab, 1)},
         {profile(u"a-B"_s), profile(u"b"_s), profile(u"c"_s, u"other"_s)},
         {},
         {},
         u"'a' was renamed to 'a-B' in another copy of the program."_s},
        // Renamed and edited at once, or deleted beside a new profile: which, cannot be told.
        {"renamed_and_edited_elsewhere_edited_here",
         ab,
         {was(ab, 0, profile(u"a"_s, u"mine"_s)), unchanged(ab, 1)},
         {profile(u"a-B"_s, u"theirs"_s), profile(u"b"_s)},
         {},
         {},
         u"'a' was deleted or renamed in another copy of the program."_s},
        {"twins_first_deleted_elsewhere",
         twins,
         {unchanged(twins, 0), unchanged(twins, 1), unchanged(twins, 2)},
         {twins[1], twins[2]},
         {u"P|h2|"_s, u"q|h|"_s},
         {-1, 0, 1}},
        {"twins_first_deleted_elsewhere_second_edited_here",
         twins,
         {unchanged(twins, 0), was(twins, 1, profile(u"P"_s, u"h5"_s)), unchanged(twins, 2)},
         {twins[1], twins[2]},
         {u"P|h5|"_s, u"q|h|"_s},
         {-1, 0, 1}},
        {"twins_second_edited_elsewhere",
         twins,
         {unchanged(twins, 0), unchanged(twins, 1), unchanged(twins, 2)},
         {twins[0], profile(u"P"_s, u"h3"_s), twins[2], profile(u"r"_s)},
         {u"P|h1|"_s, u"P|h3|"_s, u"q|h|"_s, u"r|h|"_s},
         {0, 1, 2}},
        {"twins_edited_here_file_as_seen",
         twins,
         {was(twins, 0, profile(u"P"_s, u"h4"_s)), unchanged(twins, 1), unchanged(twins, 2)},
         twins,
         {u"P|h4|"_s, u"P|h2|"_s, u"q|h|"_s},
         {0, 1, 2}},
        {"twins_first_edited_here_order_changed_elsewhere",
         twins,
         {was(twins, 0, profile(u"P"_s, u"h4"_s)), unchanged(twins, 1), unchanged(twins, 2)},
         {twins[2], twins[1], twins[0]},
         {u"q|h|"_s, u"P|h2|"_s, u"P|h4|"_s},
         {2, 1, 0}},
    };
}

} // namespace

class tst_ProfileMerge : public QObject
{
    Q_OBJECT

private slots:
    void merge_data();
    void merge();
    void groupNames_data();
    void groupNames();
};

void tst_ProfileMerge::merge_data()
{
    QTest::addColumn<int>("row");
    const QList<Row> all = rows();
    // The row's tag names the test row; only the index travels as data.
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].tag) << i;
}

// This copy's change applied to the file as another copy left it: every profile is written
// once, with its own values, and one that another copy deleted or renamed is not written back.
void tst_ProfileMerge::merge()
{
    QFETCH(int, row);
    // rows() is rebuilt on each run, so nothing is kept between data rows.
    const Row expected = rows().at(row);
    const ProfileMerge merged = mergeProfileChanges(expected.base, expected.held, expected.current);
    // A refusal must start with the row's message and a line break and end with the fixed sentence
    // saying nothing was written.
    if (!expected.refusal.isEmpty()) {
        QVERIFY2(merged.error.startsWith(expected.refusal + u'\n'), qPrintable(merged.error));
        QVERIFY(merged.error.endsWith(u"Nothing was written; the change can be made again on "
                                      "the profiles as they are now."_s));
        return;
    }
    // merged.error is printed if a merge expected to succeed refused.
    QVERIFY2(merged.ok(), qPrintable(merged.error));
    QCOMPARE(describe(merged.profiles), expected.written);
    QCOMPARE(merged.heldAt, expected.heldAt);
}

void tst_ProfileMerge::groupNames_data()
{
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("stored");

    // Two groups as the file last held them; the rows below vary held and current against this
    // base.
    const QStringList two{u"Web"_s, u"Empty"_s};
    // Only held changed, reordering and adding New, so held's list is stored whole.
    QTest::newRow("list_as_seen") << two << QStringList{u"Empty"_s, u"Web"_s, u"New"_s} << two
                                  << QStringList{u"Empty"_s, u"Web"_s, u"New"_s};
    // Held adds Mine and current adds Theirs: current's order is kept with Theirs, then Mine is
    // appended.
    QTest::newRow("added_in_both")
        << two << (two + QStringList{u"Mine"_s}) << (two + QStringList{u"Theirs"_s})
        << QStringList{u"Web"_s, u"Empty"_s, u"Theirs"_s, u"Mine"_s};
    // Web renamed here to Sites: Web is dropped, Theirs is kept, and Sites goes after them.
    QTest::newRow("renamed_here_added_elsewhere")
        << two << QStringList{u"Sites"_s, u"Empty"_s} << (two + QStringList{u"Theirs"_s})
        << QStringList{u"Empty"_s, u"Theirs"_s, u"Sites"_s};
    // Each copy deleted a different group, so neither survives.
    QTest::newRow("deleted_here_and_elsewhere")
        << two << QStringList{u"Web"_s} << QStringList{u"Empty"_s} << QStringList{};
    // Empty, deleted in current, stays out though held still has it.
    QTest::newRow("deleted_elsewhere_kept_out")
        << two << two << QStringList{u"Web"_s} << QStringList{u"Web"_s};
}

void tst_ProfileMerge::groupNames()
{
    QFETCH(QStringList, base);
    QFETCH(QStringList, held);
    QFETCH(QStringList, current);
    QFETCH(QStringList, stored);
    QCOMPARE(mergeGroupNames(base, held, current), stored);
}

QTEST_GUILESS_MAIN(tst_ProfileMerge)
#include "tst_ProfileMerge.moc"
