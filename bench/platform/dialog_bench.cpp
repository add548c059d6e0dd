// Building and showing a dialog of the player's size (60 controls of every
// kind) through the window layer, against the same widgets made directly
// with Qt. Reported as the ratio of the two medians.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/common/figures.h"
#include "bench/common/median.h"
#include "platform/harness.h"
#include "platform/resources.h"
#include "platform/window.h"

namespace {

using bench::Median;

struct Spec {
    const char* cls;
    int x, y, w, h;
};

// 60 controls laid out like the player's window: buttons, check boxes,
// labels, frames, an edit field, a list and a scroll bar.
std::vector<Spec> Controls() {
    std::vector<Spec> specs;
    for (int i = 0; i < 30; ++i) specs.push_back({"BorBtn", 4 + (i % 10) * 24, 4 + (i / 10) * 22, 22, 20});
    for (int i = 0; i < 10; ++i) specs.push_back({"BorCheck", 4 + i * 24, 72, 16, 15});
    for (int i = 0; i < 14; ++i) specs.push_back({"STATIC", 4 + (i % 7) * 34, 92 + (i / 7) * 10, 32, 9});
    for (int i = 0; i < 3; ++i) specs.push_back({"BorShade", 2, 2 + i * 40, 244, 38});
    specs.push_back({"EDIT", 4, 120, 100, 12});
    specs.push_back({"LISTBOX", 110, 120, 100, 40});
    specs.push_back({"SCROLLBAR", 214, 120, 9, 40});
    return specs;
}

std::string TemplateText() {
    std::string text = "DIALOG BenchDlg 0 0 248 177\nCAPTION \"Bench\"\nSTYLE WS_POPUP | WS_CAPTION\n";
    int id = 100;
    for (const auto& s : Controls()) {
        std::string style = std::string(s.cls) == "BorCheck" ? "0x1002" : "WS_TABSTOP";
        text += "CONTROL " + std::to_string(id++) + " \"" + s.cls + "\" \"x\" " + std::to_string(s.x) + " " +
                std::to_string(s.y) + " " + std::to_string(s.w) + " " + std::to_string(s.h) + " " + style + "\n";
    }
    return text;
}

void RegisterTemplate() {
    static std::string text = TemplateText();
    static platform::EmbeddedResource resource{"dialog", "BenchDlg",
                                               reinterpret_cast<const unsigned char*>(text.data()), text.size()};
    static bool once = (platform::RegisterResources(&resource, 1), true);
    (void)once;
}

double LayerOnce(platform::Harness& h) {
    auto start = std::chrono::steady_clock::now();
    TDialog dialog(nullptr, "BenchDlg");
    dialog.Create();
    ShowWindow(dialog.Handle(), SW_SHOW);
    h.Pump();
    auto end = std::chrono::steady_clock::now();
    DestroyWindow(dialog.Handle());
    h.Pump();
    return std::chrono::duration<double>(end - start).count();
}

double QtOnce() {
    auto start = std::chrono::steady_clock::now();
    auto* dialog = new QDialog;
    dialog->setFixedSize(496, 354);
    for (const auto& s : Controls()) {
        QWidget* w;
        std::string cls = s.cls;
        if (cls == "BorBtn" || cls == "BorCheck") w = new QPushButton(QStringLiteral("x"), dialog);
        else if (cls == "EDIT") w = new QLineEdit(dialog);
        else if (cls == "LISTBOX") w = new QListWidget(dialog);
        else if (cls == "SCROLLBAR") w = new QScrollBar(Qt::Vertical, dialog);
        else w = new QLabel(QStringLiteral("x"), dialog);
        w->setGeometry(s.x * 2, s.y * 2, s.w * 2, s.h * 2);
    }
    dialog->show();
    QApplication::processEvents();
    auto end = std::chrono::steady_clock::now();
    delete dialog;
    QApplication::processEvents();
    return std::chrono::duration<double>(end - start).count();
}

void BM_PlayerSizedDialog(benchmark::State& state) {
    platform::Harness h;
    RegisterTemplate();
    std::vector<double> layer, qt;
    for (auto _ : state) {
        layer.push_back(LayerOnce(h));
        qt.push_back(QtOnce());
    }
    state.counters["layer_ms"] = Median(layer) * 1000;
    state.counters["qt_ms"] = Median(qt) * 1000;
    state.counters["ratio"] = Median(layer) / Median(qt);
}
BENCHMARK(BM_PlayerSizedDialog)->Iterations(40)->Unit(benchmark::kMillisecond);

const bench::Figure figures[] = {
    {"BM_PlayerSizedDialog", "layer_ms", bench::AtMost(50), "ms, a dialog of 60 controls built and shown"},
    {"BM_PlayerSizedDialog", "ratio", bench::NoGoal(), "x the same widgets made directly with Qt"},
};

}  // namespace

int main(int argc, char** argv) { return bench::RunAndReport(argc, argv, figures); }
