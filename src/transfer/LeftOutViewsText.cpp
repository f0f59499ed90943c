/*
 * Picks singular or plural wording, puts each broken view on its own line, and adds a closing
 * sentence worded for a backup or a dump.
 */
#include "LeftOutViewsText.h"

#include "OneLineNames.h"

using namespace Qt::StringLiterals;

QString leftOutViewsText(LeftOutOf file, const QList<DumpWriter::BrokenView> &views)
{
    const bool backup = file == LeftOutOf::Backup;
    const bool one = views.size() == 1;
    const QString which = one ? u"a view broken"_s : u"%1 views broken"_s.arg(views.size());
    const QString them = one ? u"it"_s : u"them"_s;
    QString text = backup ? u"Backup incomplete: the server reports %1, and the backup leaves %2 "
                            "out (a restore would stop at %2):"_s.arg(which, them)
                          : u"Dump incomplete: the server reports %1, and the dump leaves %2 out "
                            "(running the file would stop at %2):"_s.arg(which, them);
    for (const DumpWriter::BrokenView &view : views)
        text += u'\n' + quotedOneLineName(view.name) + u": "_s + view.problem;
    // %1 is empty for a backup and "it runs in " for a dump. With one view a dump therefore ends
    // "Running the file leaves that view as the database it runs in has it."
    const QString kept =
        one ? u"that view as the database %1has it"_s : u"those views as the database %1has them"_s;
    text += backup ? u"\nA restore of this backup leaves "_s + kept.arg(QString()) + u'.'
                   : u"\nRunning the file leaves "_s + kept.arg(u"it runs in "_s) + u'.';
    return text;
}
