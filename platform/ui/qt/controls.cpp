// Buttons, labels, check boxes and progress bars; the edits are in edit_controls.cpp.
#include "platform/ui/qt/controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "platform/ui/qt/edit_controls.h"
#include "platform/ui/qt/qt_text.h"

namespace zem::platform::qt {
namespace {

// Without a tab stop a control is still reached by the mouse, as on Windows.
void ApplyTabStop(QWidget* widget, const ControlTemplate& tmpl) {
    if (!(tmpl.style & kStyleTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
}

class ButtonControl final : public Control {
  public:
    ButtonControl(const ControlTemplate& tmpl, QWidget* parent,
                  const std::function<void(int)>& onClick)
        : button_(new QPushButton(parent)) {
        button_->setText(ToQString(tmpl.caption));
        button_->setDefault(tmpl.kind == ControlKind::DefPushButton);
        ApplyTabStop(button_, tmpl);
        const int id = tmpl.id;
        QObject::connect(button_, &QPushButton::clicked, button_, [onClick, id] { onClick(id); });
    }
    QWidget* Widget() const override { return button_; }
    void SetText(const std::string& text) override { button_->setText(ToQString(text)); }
    std::string Text() const override { return ToUtf8(button_->text()); }

  private:
    QPushButton* button_;
};

class CheckBoxControl final : public Control {
  public:
    CheckBoxControl(const ControlTemplate& tmpl, QWidget* parent,
                    const std::function<void(int)>& onClick)
        : box_(new QCheckBox(parent)) {
        box_->setText(ToQString(tmpl.caption));
        ApplyTabStop(box_, tmpl);
        const int id = tmpl.id;
        QObject::connect(box_, &QCheckBox::clicked, box_, [onClick, id] { onClick(id); });
    }
    QWidget* Widget() const override { return box_; }
    void SetText(const std::string& text) override { box_->setText(ToQString(text)); }
    std::string Text() const override { return ToUtf8(box_->text()); }
    void SetCheck(bool checked) override { box_->setChecked(checked); }
    bool IsChecked() const override { return box_->isChecked(); }

  private:
    QCheckBox* box_;
};

class LabelControl final : public Control {
  public:
    LabelControl(const ControlTemplate& tmpl, QWidget* parent) : label_(new QLabel(parent)) {
        // Labels show file names and other outside text: never as markup.
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignTop |
                             ((tmpl.style & kStyleCenter) ? Qt::AlignHCenter : Qt::AlignLeft));
        SetText(tmpl.caption);
    }
    QWidget* Widget() const override { return label_; }
    void SetText(const std::string& text) override {
        text_ = text;
        // Only a label with a buddy (kStyleMnemonic) reads "&" as a shortcut.
        label_->setText(ToQtLines(text, LoneCarriageReturn::LineBreak));
    }
    std::string Text() const override { return text_; }

  private:
    QLabel* label_;
    std::string text_;  // as set: the label's own copy has its line ends changed
};

class ProgressControl final : public Control {
  public:
    ProgressControl(const ControlTemplate&, QWidget* parent) : bar_(new QProgressBar(parent)) {
        bar_->setTextVisible(false);
        bar_->setRange(0, 100);
        bar_->setValue(0);
    }
    QWidget* Widget() const override { return bar_; }
    void SetText(const std::string&) override {}
    std::string Text() const override { return {}; }
    void SetRange(int low, int high) override {
        bar_->setRange(low, std::max(low, high));
        SetPosition(position_);
    }
    // A position outside the range shows as the nearest end (Qt would ignore it).
    void SetPosition(int position) override {
        position_ = std::clamp(position, bar_->minimum(), bar_->maximum());
        bar_->setValue(position_);
    }

  private:
    QProgressBar* bar_;
    int position_ = 0;
};

}  // namespace

std::unique_ptr<Control> CreateControl(const ControlTemplate& tmpl, QWidget* parent,
                                       const std::function<void(int)>& onClick) {
    switch (tmpl.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
            return std::make_unique<ButtonControl>(tmpl, parent, onClick);
        case ControlKind::CheckBox:
            return std::make_unique<CheckBoxControl>(tmpl, parent, onClick);
        case ControlKind::Progress:
            return std::make_unique<ProgressControl>(tmpl, parent);
        case ControlKind::Edit:
            return CreateEditControl(tmpl, parent);
        case ControlKind::RichEdit:
            return CreateRichEditControl(tmpl, parent);
        case ControlKind::Static:
            break;
    }
    return std::make_unique<LabelControl>(tmpl, parent);
}

}  // namespace zem::platform::qt
