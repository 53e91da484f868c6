#pragma once

// A printer for tests: it draws nothing and records every canvas call and
// every document call, so that a test can check what a page would show.
// It behaves like the real printer where it matters to callers: orientation
// and printer changes are refused while a document is open, BeginDoc twice
// and NewPage or EndDoc without a document raise PrinterError, and a test can
// make BeginDoc fail as an unavailable device would.
//
// Text widths are deterministic: every character is CharWidth logical units
// wide whatever the font, so right-aligned positions can be computed in a
// test (x = right edge - CharWidth * length).

#include <QString>
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "common/Errors.h"
#include "platform/printer/Printer.h"

struct CanvasCall {
    std::string Op;         ///< "MetricMapping", "PenWidth", "FontHeight", "FontName", "FontSize",
                            ///< "FontPlain", "BrushClear", "Rectangle", "MoveTo", "LineTo", "TextOut"
    std::vector<int> Args;  ///< the integer arguments in order (BrushClear: 1 or 0)
    QString Text;           ///< TextOut's text, FontName's face
    int Page = 0;           ///< 1-based page of the open document, 0 outside a document
    // Canvas state in force when the call was made (after it, for setters).
    bool Metric = false;
    int PenWidth = 1;
    int FontHeight = 0;     ///< last cell height set, 0 before any
    bool BrushClear = false;

    // "TextOut 130 -510 12:00", "LineTo 1950 -560", "PenWidth 5".
    QString Line() const
    {
        QString line = QString::fromStdString(Op);
        for (int a : Args)
            line += QLatin1Char(' ') + QString::number(a);
        if (!Text.isEmpty())
            line += QLatin1Char(' ') + Text;
        return line;
    }
};

class RecordingCanvas : public TCanvas {
public:
    int CharWidth = 20;
    int DpiX = 600;
    int DpiY = 600;

    std::vector<CanvasCall> Calls;
    int Page = 0;

    void SetMetricMapping() override
    {
        metric_ = true;
        Record("MetricMapping", {});
    }
    void SetPenWidth(int width) override
    {
        penWidth_ = width;
        Record("PenWidth", {width});
    }
    void SetFontHeight(int cellHeight) override
    {
        fontHeight_ = cellHeight;
        Record("FontHeight", {cellHeight});
    }
    void SetFontName(const QString& face) override { Record("FontName", {}, face); }
    void SetFontSizePoints(int points) override { Record("FontSize", {points}); }
    void SetFontPlain() override { Record("FontPlain", {}); }
    void SetBrushClear(bool clear) override
    {
        brushClear_ = clear;
        Record("BrushClear", {clear ? 1 : 0});
    }
    void Rectangle(int x1, int y1, int x2, int y2) override { Record("Rectangle", {x1, y1, x2, y2}); }
    void MoveTo(int x, int y) override { Record("MoveTo", {x, y}); }
    void LineTo(int x, int y) override { Record("LineTo", {x, y}); }
    void TextOut(int x, int y, const QString& text) override { Record("TextOut", {x, y}, text); }
    int TextWidth(const QString& text) override { return CharWidth * static_cast<int>(text.size()); }
    int PixelsPerInchX() const override { return DpiX; }
    int PixelsPerInchY() const override { return DpiY; }

    // Every call as a text line, in order.
    QStringList Lines() const
    {
        QStringList lines;
        for (const CanvasCall& call : Calls)
            lines << call.Line();
        return lines;
    }
    // The calls of one kind, in order.
    std::vector<CanvasCall> CallsOf(const std::string& op) const
    {
        std::vector<CanvasCall> out;
        for (const CanvasCall& call : Calls)
            if (call.Op == op)
                out.push_back(call);
        return out;
    }
    // Resets the canvas state as a new document's canvas starts.
    void ResetState()
    {
        metric_ = false;
        penWidth_ = 1;
        fontHeight_ = 0;
        brushClear_ = false;
    }

private:
    void Record(std::string op, std::vector<int> args, QString text = {})
    {
        CanvasCall call;
        call.Op = std::move(op);
        call.Args = std::move(args);
        call.Text = std::move(text);
        call.Page = Page;
        call.Metric = metric_;
        call.PenWidth = penWidth_;
        call.FontHeight = fontHeight_;
        call.BrushClear = brushClear_;
        Calls.push_back(std::move(call));
    }

    bool metric_ = false;
    int penWidth_ = 1;
    int fontHeight_ = 0;
    bool brushClear_ = false;
};

class RecordingPrinter : public TPrinter {
public:
    RecordingCanvas Recorder;
    // "BeginDoc <title>", "NewPage", "EndDoc", "Orientation Portrait",
    // "PrinterIndex <n>" in order.
    QStringList Events;
    QStringList Names{QStringLiteral("Recording printer")};
    int Index = 0;
    // When set, BeginDoc raises PrinterError with this message.
    QString FailBeginDoc;
    int Documents = 0;  ///< documents begun
    int Pages = 0;      ///< pages of the open or last document

    QStringList Printers() const override { return Names; }
    int PrinterIndex() override { return Index; }
    void SetPrinterIndex(int index) override
    {
        if (open_)
            throw PrinterError("Cannot change the printer while a document is being printed");
        Index = index < 0 ? 0 : index;
        Events << QStringLiteral("PrinterIndex %1").arg(index);
    }
    void SetOrientation(Orientation orientation) override
    {
        if (open_)
            throw PrinterError("Cannot change the orientation while a document is being printed");
        orientation_ = orientation;
        Events << (orientation == Orientation::Portrait ? QStringLiteral("Orientation Portrait")
                                                        : QStringLiteral("Orientation Landscape"));
    }
    Orientation PrinterOrientation() const override { return orientation_; }
    void SetTitle(const QString& title) override { title_ = title; }
    QString Title() const override { return title_; }

    void BeginDoc() override
    {
        if (open_)
            throw PrinterError("A document is already being printed");
        if (!FailBeginDoc.isEmpty())
            throw PrinterError(FailBeginDoc.toStdString());
        open_ = true;
        ++Documents;
        Pages = 1;
        Recorder.Page = 1;
        Recorder.ResetState();
        Events << QStringLiteral("BeginDoc %1").arg(title_).trimmed();
    }
    void NewPage() override
    {
        if (!open_)
            throw PrinterError("No document is being printed");
        ++Pages;
        Recorder.Page = Pages;
        Events << QStringLiteral("NewPage");
    }
    void EndDoc() override
    {
        if (!open_)
            throw PrinterError("No document is being printed");
        open_ = false;
        Recorder.Page = 0;
        Events << QStringLiteral("EndDoc");
    }
    bool Printing() const override { return open_; }
    TCanvas& Canvas() override { return Recorder; }
    QString LastOutputFile() const override { return {}; }

private:
    bool open_ = false;
    Orientation orientation_ = Orientation::Portrait;
    QString title_;
};
