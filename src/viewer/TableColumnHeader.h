#pragma once

#include <QHeaderView>
#include <QMap>
#include <QString>

// The grid's horizontal header: each section shows the column name over its type glyph and SQL
// type, marks the column the table is sorted by, and offers a menu button (three dots on hover)
// that reports presses through menuButtonClicked.
class TableColumnHeader final : public QHeaderView
{
    Q_OBJECT

public:
    struct ColumnMetadata
    {
        QString name;
        QString sqlType; // full SQL type text, empty when unknown
        QString typeIcon;
    };

    TableColumnHeader(Qt::Orientation orientation, QWidget *parent = nullptr);
    ~TableColumnHeader() override;

    QSize sizeHint() const override;
    // The width a section needs to show its name and its type line in full, beside the menu
    // button (and the sort arrow while it is the sorted section).
    int neededSectionWidth(int logicalIndex) const;
    // The menu button's area inside a section.
    QRect menuButtonRect(const QRect &sectionRect) const;
    // The section marked as sorted (-1 for none) and the direction its arrow shows.
    void setSortMarker(int logicalIndex, Qt::SortOrder order);
    int sortMarkerSection() const { return m_sortSection; }

    QMap<int, ColumnMetadata> columnMetadata; // by logical section; read when painting

signals:
    // `pos` is the press in global coordinates, ready for a popup menu.
    void menuButtonClicked(int logicalIndex, const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    void paintSortArrow(QPainter *painter, const QRect &area) const;
    // What a section shows: its metadata, with the model's header text where it has no name.
    ColumnMetadata shownMetadata(int logicalIndex) const;
    QFont nameFont() const;
    QFont typeFont() const;

    int hoveredSection = -1;
    int m_sortSection = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
