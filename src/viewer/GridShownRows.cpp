/*
 * Maps model rows to their places among the shown rows and back; rows past the model's end come
 * after the shown ones.
 */
#include "GridShownRows.h"

#include <algorithm>
#include <utility>

GridShownRows::GridShownRows(QList<int> shown, int rowCount)
    : m_shown(std::move(shown))
    , m_rowCount(rowCount)
{}

int GridShownRows::placeOf(int row) const
{
    const int shownCount = static_cast<int>(m_shown.size());
    // With shown rows {1,4,6} and 8 rows, row 9 is at place 3+9-8=4, and rowAt(4) gives 8+4-3=9.
    if (row >= m_rowCount)
        return shownCount + row - m_rowCount;
    return static_cast<int>(std::lower_bound(m_shown.cbegin(), m_shown.cend(), row) -
                            m_shown.cbegin());
}

int GridShownRows::rowAt(int place) const
{
    const int shownCount = static_cast<int>(m_shown.size());
    return place < shownCount ? m_shown[place] : m_rowCount + place - shownCount;
}
