#pragma once
// A stand-in for the tip-notification overlay, registered as the process's notifier for its
// life. It keeps the layout and counts the layout writes; the item and play calls are not used
// by the project file and do nothing.
#include <vector>

#include "base/notifier.h"

namespace kvtest {

class FakeNotifier final : public vcapture::INotifier {
public:
    explicit FakeNotifier(const vcapture::NotifierLayout& layout = {}) : layout(layout) { vcapture::SetNotifier(this); }
    ~FakeNotifier() override { vcapture::SetNotifier(nullptr); }
    FakeNotifier(const FakeNotifier&) = delete;
    FakeNotifier& operator=(const FakeNotifier&) = delete;

    void push() override {}
    void show(bool) override {}
    void setLayout(const vcapture::NotifierLayout& value) override {
        layout = value;
        ++layoutWrites;
    }
    void getLayout(vcapture::NotifierLayout& value) override { value = layout; }
    void addItem(const vcapture::NotificationTemplate&) override {}
    void getItems(std::vector<vcapture::NotificationTemplate>& items) override { items.clear(); }
    bool removeItem(const vcapture::NotificationTemplate&) override { return false; }
    bool updateItem(const vcapture::NotificationTemplate&) override { return false; }

    vcapture::NotifierLayout layout;
    int layoutWrites = 0;
};

}  // namespace kvtest
