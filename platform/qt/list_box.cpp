#include "platform/qt/list_box.h"

#include <QItemSelectionModel>
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <new>

#include "platform/ansi.h"
#include "platform/ansi_collate.h"

namespace platform::detail {

namespace {

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
    if (prefix.size() > line.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (AnsiUpperChar(line[i]) != AnsiUpperChar(prefix[i])) return false;
    return true;
}

}  // namespace

// ---- the lines ----

void ListLines::Insert(int row, std::string_view text) {
    auto add = [&] {
        rows_.insert(rows_.begin() + row, static_cast<std::uint32_t>(lines_.size()));
        lines_.push_back(Line{static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(text.size()), 0});
        texts_ += text;
    };
    if (row >= told_) {
        add();
        FlushLater();
        return;
    }
    // Among the lines the view knows: it must hear of this one now, after
    // the ones waiting, which lie behind it.
    Flush();
    beginInsertRows(QModelIndex(), row, row);
    add();
    ++told_;
    endInsertRows();
}

void ListLines::Remove(int row) {
    bool told = row < told_;
    if (told) beginRemoveRows(QModelIndex(), row, row);
    // The last line takes the place of the one removed.
    std::uint32_t gone = rows_[static_cast<std::size_t>(row)];
    removedBytes_ += lines_[gone].length;
    rows_.erase(rows_.begin() + row);
    auto last = static_cast<std::uint32_t>(lines_.size() - 1);
    if (gone != last) {
        lines_[gone] = lines_.back();
        *std::find(rows_.begin(), rows_.end(), last) = gone;
    }
    lines_.pop_back();
    if (removedBytes_ > 4096 && removedBytes_ > texts_.size() / 2) DropRemovedTexts();
    if (told) {
        --told_;
        endRemoveRows();
    }
}

void ListLines::DropRemovedTexts() {
    std::string kept;
    kept.reserve(texts_.size() - removedBytes_);
    for (Line& line : lines_) {
        auto start = static_cast<std::uint32_t>(kept.size());
        kept.append(texts_, line.start, line.length);
        line.start = start;
    }
    texts_ = std::move(kept);
    removedBytes_ = 0;
}

void ListLines::Clear() {
    beginResetModel();
    texts_.clear();
    lines_.clear();
    rows_.clear();
    removedBytes_ = 0;
    told_ = 0;
    endResetModel();
}

bool ListLines::Reserve(std::size_t lines, std::size_t bytes) {
    if (lines > lines_.max_size() - lines_.size() || bytes > texts_.max_size() - texts_.size()) return false;
    try {
        texts_.reserve(texts_.size() + bytes);
        lines_.reserve(lines_.size() + lines);
        rows_.reserve(rows_.size() + lines);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ListLines::Flush() {
    if (told_ == Count()) return;
    beginInsertRows(QModelIndex(), told_, Count() - 1);
    told_ = Count();
    endInsertRows();
}

// Once per batch; a list box gone by then takes the call with it.
void ListLines::FlushLater() {
    if (flushPosted_) return;
    flushPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushPosted_ = false;
            Flush();
        },
        Qt::QueuedConnection);
}

// The view asks only for the lines it shows (and one for their height), so
// a line's text is made for the toolkit only when it is seen or read out.
QVariant ListLines::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= told_) return QVariant();
    if (role == Qt::DisplayRole) return ToQt(std::string(Text(index.row())));
    return QVariant();
}

// ---- the list box ----

ListWidget::ListWidget(WindowImpl& window, QWidget* parent)
    : QListView(parent), model_(new ListLines(this)), hwnd_(window.hwnd), sorted_(window.style & LBS_SORT), notify_(window.style & LBS_NOTIFY) {
    setModel(model_);
    setFont(DialogFont());
    setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    setVerticalScrollBarPolicy((window.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape((window.style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    // Told once the line is selected: a click makes the line current first
    // and selects it afterwards, and the owner asks LB_GETCURSEL at once.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!selecting_) Notify(LBN_SELCHANGE);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) Notify(LBN_DBLCLK);
    });
}

void ListWidget::Notify(WORD code) {
    if (notify_) SendCommand(hwnd_, code);
}

int ListWidget::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListWidget::Select(int row) {
    if (row >= 0) model_->Flush();
    selecting_ = true;
    QModelIndex index = row >= 0 ? model_->index(row) : QModelIndex();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (row < 0) selectionModel()->clearSelection();
    selecting_ = false;
}

int ListWidget::Add(std::string_view text) {
    int at = model_->Count();
    // A line that sorts after the last one, as when the owner adds its lines
    // in order, is appended with one comparison.
    if (sorted_ && at > 0 && platform::CompareAnsiNoCase(model_->Text(at - 1), text) > 0) {
        // After every line that sorts before or with it, found by halving:
        // a list of thousands of lines is filled in n log n comparisons.
        int low = 0, high = at;
        while (low < high) {
            int mid = low + (high - low) / 2;
            if (platform::CompareAnsiNoCase(model_->Text(mid), text) <= 0) low = mid + 1;
            else high = mid;
        }
        at = low;
    }
    model_->Insert(at, text);
    return at;
}

int ListWidget::Find(int start, std::string_view prefix) const {
    int n = model_->Count();
    for (int step = 1; step <= n; ++step) {
        int i = ((start < 0 ? -1 : start) + step) % n;
        if (StartsWithNoCase(model_->Text(i), prefix)) return i;
    }
    return -1;
}

bool ListWidget::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    auto text = [lParam] { return std::string_view(lParam ? reinterpret_cast<const char*>(lParam) : ""); };
    int index = static_cast<int>(static_cast<intptr_t>(wParam));
    bool inList = index >= 0 && index < model_->Count();
    switch (message) {
    case LB_ADDSTRING:
        result = Add(text());
        return true;
    case LB_DELETESTRING:
        if (!inList) return result = LB_ERR, true;
        selecting_ = true;
        model_->Remove(index);
        selecting_ = false;
        result = model_->Count();
        return true;
    case LB_RESETCONTENT:
        selecting_ = true;
        model_->Clear();
        selecting_ = false;
        return true;
    case LB_SETCURSEL:
        Select(inList ? index : -1);
        result = inList ? index : LB_ERR;
        return true;
    case LB_GETCURSEL: {
        int row = SelectedRow();
        result = row >= 0 ? row : LB_ERR;
        return true;
    }
    case LB_GETTEXT: {
        if (!inList || !lParam) return result = LB_ERR, true;
        std::string_view s = model_->Text(index);
        std::copy(s.begin(), s.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[s.size()] = '\0';
        result = static_cast<LRESULT>(s.size());
        return true;
    }
    case LB_GETTEXTLEN:
        result = inList ? static_cast<LRESULT>(model_->Text(index).size()) : LB_ERR;
        return true;
    case LB_GETCOUNT:
        result = model_->Count();
        return true;
    case LB_FINDSTRING:
    case LB_SELECTSTRING: {
        int found = Find(index, text());
        if (found >= 0 && message == LB_SELECTSTRING) Select(found);
        result = found >= 0 ? found : LB_ERR;
        return true;
    }
    case LB_INITSTORAGE:
        result = model_->Reserve(static_cast<std::size_t>(wParam), static_cast<std::size_t>(lParam))
                     ? static_cast<LRESULT>(model_->Room())
                     : LB_ERRSPACE;
        return true;
    case LB_GETITEMDATA:
        result = inList ? model_->Data(index) : LB_ERR;
        return true;
    case LB_SETITEMDATA:
        if (!inList) return result = LB_ERR, true;
        model_->SetData(index, lParam);
        return true;
    default:
        return false;
    }
}

// The owner may choose the list's colours, as it did with WM_CTLCOLOR.
void ListWidget::paintEvent(QPaintEvent* event) {
    QColor background, text;
    if (AskControlColors(hwnd_, CTLCOLOR_LISTBOX, background, text)) {
        QPalette pal = palette();
        if (pal.color(QPalette::Base) != background || pal.color(QPalette::Text) != text) {
            pal.setColor(QPalette::Base, background);
            pal.setColor(QPalette::Text, text);
            setPalette(pal);
        }
    }
    QListView::paintEvent(event);
}

}  // namespace platform::detail
