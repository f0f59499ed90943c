#include "ProfileMerge.h"

#include "ConnectionManager.h"

#include <QHash>

#include <algorithm>

namespace {

bool sameProfiles(const QList<ConnectionInfo> &a, const QList<ConnectionInfo> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!ConnectionManager::sameStoredProfile(a[i], b[i]))
            return false;
    }
    return true;
}

// One profile of the result while it is put together: a profile of the current file (written
// over by this copy's edit), or one this copy adds.
struct Slot
{
    ConnectionInfo profile;
    qsizetype held = -1;  // the held profile it is, if any
    bool named = true;    // false while it needs a name no other profile has
    bool removed = false; // deleted here
    bool moved = false;   // moved to another group here: it goes to the end
};

class Merge
{
public:
    Merge(const QList<ConnectionInfo> &base, const QList<HeldProfile> &held,
          const QList<ConnectionInfo> &current)
        : m_base(base)
        , m_held(held)
        , m_current(current)
        , m_baseKeys(storedProfileKeys(base))
        , m_inCurrent(matchStoredProfiles(base, current))
    {
        for (const ConnectionInfo &profile : current)
            m_slots.append({profile});
    }

    ProfileMerge run()
    {
        QList<bool> stillHeld(m_base.size(), false);
        QList<qsizetype> added;
        for (qsizetype i = 0; i < m_held.size(); ++i) {
            const qsizetype b = m_held[i].stored ? m_baseKeys.indexOf(*m_held[i].stored) : -1;
            if (b < 0) {
                added.append(i);
                continue;
            }
            stillHeld[b] = true;
            takeHeld(i, b);
        }
        for (qsizetype b = 0; b < m_base.size(); ++b) {
            if (!stillHeld[b])
                takeDeleted(b);
        }
        for (const qsizetype i : std::as_const(added))
            m_slots.append({m_held[i].profile, i, false});

        ProfileMerge merge;
        if (!m_conflicts.isEmpty()) {
            merge.error = m_conflicts.join(QLatin1Char('\n')) +
                          QStringLiteral("\nNothing was written; the change can be made again "
                                         "on the profiles as they are now.");
            return merge;
        }
        giveFreeNames();
        merge.heldAt = QList<qsizetype>(m_held.size(), -1);
        for (const bool moved : {false, true}) {
            for (const Slot &slot : std::as_const(m_slots)) {
                if (slot.removed || slot.moved != moved)
                    continue;
                if (slot.held >= 0)
                    merge.heldAt[slot.held] = merge.profiles.size();
                merge.profiles.append(slot.profile);
            }
        }
        return merge;
    }

private:
    // The held profile `i`, which was the file's profile `b`. One that another copy deleted or
    // renamed is not written again, also while its connection is open here.
    void takeHeld(qsizetype i, qsizetype b)
    {
        const HeldProfile &held = m_held[i];
        const ConnectionInfo &before = m_base[b];
        const bool edited = !ConnectionManager::sameStoredProfile(before, held.profile);
        const qsizetype c = m_inCurrent[b];
        if (c < 0) {
            if (edited)
                m_conflicts.append(goneElsewhere(b));
            return;
        }
        Slot &slot = m_slots[c];
        slot.held = i;
        if (!edited)
            return; // as the file has it now, whatever another copy made of it
        if (!ConnectionManager::sameStoredProfile(slot.profile, before) &&
            !ConnectionManager::sameStoredProfile(slot.profile, held.profile)) {
            m_conflicts.append(changedElsewhere(before.displayName));
            return;
        }
        slot.profile = held.profile;
        slot.named = held.profile.displayName == before.displayName;
        slot.moved = held.profile.group != before.group;
    }

    // The file's profile `b`, deleted here.
    void takeDeleted(qsizetype b)
    {
        const qsizetype c = m_inCurrent[b];
        if (c < 0)
            return; // deleted in another copy too
        if (!ConnectionManager::sameStoredProfile(m_slots[c].profile, m_base[b]))
            m_conflicts.append(changedElsewhere(m_base[b].displayName));
        else
            m_slots[c].removed = true;
    }

    // Profiles added or renamed here take a name that no other profile of the result has.
    void giveFreeNames()
    {
        QSet<QString> taken;
        for (const Slot &slot : std::as_const(m_slots)) {
            if (!slot.removed && slot.named)
                taken.insert(slot.profile.displayName);
        }
        for (Slot &slot : m_slots) {
            if (slot.removed || slot.named)
                continue;
            slot.profile.displayName = freeProfileName(slot.profile.displayName, taken);
            taken.insert(slot.profile.displayName);
        }
    }

    static QString changedElsewhere(const QString &name)
    {
        return QStringLiteral("'%1' was changed in another copy of the program.").arg(name);
    }

    // What another copy made of the file's profile `b`, which the file holds no more under its
    // name. A profile renamed there is one the file holds now and did not before, alike in all
    // but its name; one edited as it was renamed cannot be told from one deleted.
    QString goneElsewhere(qsizetype b) const
    {
        const QString name = m_base[b].displayName;
        QList<qsizetype> appeared;
        for (qsizetype c = 0; c < m_current.size(); ++c) {
            if (!m_inCurrent.contains(c))
                appeared.append(c);
        }
        if (appeared.isEmpty())
            return QStringLiteral("'%1' was deleted in another copy of the program.").arg(name);
        QStringList renamedTo;
        for (const qsizetype c : std::as_const(appeared)) {
            ConnectionInfo renamed = m_base[b];
            renamed.displayName = m_current[c].displayName;
            if (ConnectionManager::sameStoredProfile(renamed, m_current[c]))
                renamedTo.append(renamed.displayName);
        }
        if (renamedTo.size() == 1) {
            return QStringLiteral("'%1' was renamed to '%2' in another copy of the program.")
                .arg(name, renamedTo.first());
        }
        return QStringLiteral("'%1' was deleted or renamed in another copy of the program.")
            .arg(name);
    }

    const QList<ConnectionInfo> &m_base;
    const QList<HeldProfile> &m_held;
    const QList<ConnectionInfo> &m_current;
    const QList<StoredProfileKey> m_baseKeys;
    // Per profile of the base, where the current file holds it (-1: nowhere).
    const QList<qsizetype> m_inCurrent;
    QList<Slot> m_slots;
    QStringList m_conflicts;
};

} // namespace

QList<StoredProfileKey> storedProfileKeys(const QList<ConnectionInfo> &profiles)
{
    QList<StoredProfileKey> keys;
    QHash<QString, int> seen;
    for (const ConnectionInfo &profile : profiles)
        keys.append({profile.displayName, seen[profile.displayName]++});
    return keys;
}

QList<qsizetype> matchStoredProfiles(const QList<ConnectionInfo> &base,
                                     const QList<ConnectionInfo> &current)
{
    QHash<QString, QList<qsizetype>> baseByName;
    QHash<QString, QList<qsizetype>> currentByName;
    for (qsizetype b = 0; b < base.size(); ++b)
        baseByName[base[b].displayName].append(b);
    for (qsizetype c = 0; c < current.size(); ++c)
        currentByName[current[c].displayName].append(c);

    QList<qsizetype> found(base.size(), -1);
    for (auto named = baseByName.cbegin(); named != baseByName.cend(); ++named) {
        const QList<qsizetype> &inBase = named.value();
        QList<qsizetype> left = currentByName.value(named.key());
        const bool asMany = left.size() == inBase.size();
        for (const qsizetype b : inBase) {
            const auto same = std::find_if(left.begin(), left.end(), [&](qsizetype c) {
                return ConnectionManager::sameStoredProfile(base[b], current[c]);
            });
            if (same != left.end()) {
                found[b] = *same;
                left.erase(same);
            }
        }
        if (!asMany)
            continue;
        for (const qsizetype b : inBase) {
            if (found[b] < 0)
                found[b] = left.takeFirst();
        }
    }
    return found;
}

ProfileMerge mergeProfileChanges(const QList<ConnectionInfo> &base, const QList<HeldProfile> &held,
                                 const QList<ConnectionInfo> &current)
{
    if (!sameProfiles(base, current)) {
        // Another copy saved since this one last read or wrote the file.
        return Merge(base, held, current).run();
    }
    ProfileMerge merge;
    for (qsizetype i = 0; i < held.size(); ++i) {
        merge.heldAt.append(i);
        merge.profiles.append(held[i].profile);
    }
    return merge;
}

QStringList mergeGroupNames(const QStringList &base, const QStringList &held,
                            const QStringList &current)
{
    if (current == base)
        return held;
    QStringList merged;
    for (const QString &name : current) {
        const bool removedHere = base.contains(name) && !held.contains(name);
        if (!removedHere && !merged.contains(name))
            merged.append(name);
    }
    for (const QString &name : held) {
        if (!base.contains(name) && !merged.contains(name))
            merged.append(name);
    }
    return merged;
}

QString freeProfileName(const QString &name, const QSet<QString> &taken)
{
    QString candidate = name;
    for (int n = 2; taken.contains(candidate); ++n)
        candidate = name + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    return candidate;
}
