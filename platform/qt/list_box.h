// The list box: a view over the owner's lines, kept as the owner gave them
// (text in the code page and item data), answering the LB_* messages.
#pragma once
#include <QAbstractListModel>
#include <QListView>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/internal.h"

namespace platform::detail {

// The lines of one list box. The view is told of lines in batches: lines
// added behind the last line it knows of wait there, untold, until the
// event loop turns (or until something needs a row the view must know),
// and are then told in one insertion. A list of 20k lines filled in one go
// is thus one insertion for the view, not 20k.
class ListLines : public QAbstractListModel {
public:
    explicit ListLines(QObject* parent) : QAbstractListModel(parent) {}

    std::string_view Text(int row) const {
        const Line& line = LineAt(row);
        return std::string_view(texts_).substr(line.start, line.length);
    }
    LPARAM Data(int row) const { return LineAt(row).data; }
    int Count() const { return static_cast<int>(rows_.size()); }

    void Insert(int row, std::string_view text);
    void Remove(int row);
    void Clear();
    void SetData(int row, LPARAM data) { LineAt(row).data = data; }
    // Room for lines more lines holding bytes more bytes of text, so that
    // adding them moves nothing; false when there is not that much memory.
    bool Reserve(std::size_t lines, std::size_t bytes);
    std::size_t Room() const { return rows_.capacity(); }
    // Tells the view of every line still untold.
    void Flush();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : told_; }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Line {
        std::uint32_t start;  // in texts_
        std::uint32_t length;
        LPARAM data;
    };
    const Line& LineAt(int row) const { return lines_[rows_[static_cast<std::size_t>(row)]]; }
    Line& LineAt(int row) { return lines_[rows_[static_cast<std::size_t>(row)]]; }
    void FlushLater();
    void DropRemovedTexts();

    // The texts one after the other, in the order they were added; the
    // lines in no order; and which line each row shows. A line added in the
    // middle of a long list moves four bytes per row behind it, and a list
    // of 20k lines is three blocks of memory, not 20k.
    std::string texts_;
    std::vector<Line> lines_;
    std::vector<std::uint32_t> rows_;
    std::size_t removedBytes_ = 0;  // texts of removed lines, still in texts_
    int told_ = 0;                  // the view knows rows [0, told_); the rest wait
    bool flushPosted_ = false;
};

class ListWidget : public QListView, public ControlWidget {
public:
    ListWidget(WindowImpl& window, QWidget* parent);
    bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int Add(std::string_view text);
    int SelectedRow() const;  // -1 when no line is selected
    // Makes row the current and only selected line, or selects none for -1,
    // without telling the owner.
    void Select(int row);
    int Find(int start, std::string_view prefix) const;
    void Notify(WORD code);

    ListLines* model_;  // a child of the view
    HWND hwnd_;
    bool sorted_;
    bool notify_;
    bool selecting_ = false;
};

}  // namespace platform::detail
