#pragma once
// The tip-notification overlay as the rest of the program reaches it: one process-wide notifier
// that lays a set of items (GIF pictures and text lines) out in one area of the canvas and plays
// queued notifications over every scene. The video side makes it with the first video context,
// registers it with SetNotifier and unregisters it before destroying it with the last context.
//
// Every operation may be called from any thread (the UI thread, the chat client's thread, a
// project load); the notifier keeps its layout, items and queue consistent under one lock.
#include <cstdint>
#include <string>
#include <vector>

namespace vcapture {

// The notifier's area on the canvas and how long a notification plays.
struct NotifierLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t mode = 0;      // 1: duration in milliseconds; 0: duration counts plays of the GIF
    int32_t duration = 0;
};

// One item of a notification, placed inside the notifier's area.
struct NotificationTemplate {
    std::string name;  // the key for updates: a UUID text given when the item is made
    int32_t pictureWidth = 0;   // a picture's own size, read from the GIF when added or updated
    int32_t pictureHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t kind = 0;  // 0 text line, 1 picture
    std::string text;  // the line's text, or the picture's file path
};

class INotifier {
public:
    virtual ~INotifier() = default;
    // Queues a copy of the current items as one notification and starts playing when idle.
    virtual void push() = 0;
    // Plays the current items as a preview (true) or ends the preview (false).
    virtual void show(bool preview) = 0;
    virtual void setLayout(const NotifierLayout& layout) = 0;
    virtual void getLayout(NotifierLayout& layout) = 0;
    virtual void addItem(const NotificationTemplate& item) = 0;
    virtual void getItems(std::vector<NotificationTemplate>& items) = 0;
    // False when no item has the given item's name.
    virtual bool removeItem(const NotificationTemplate& item) = 0;
    virtual bool updateItem(const NotificationTemplate& item) = 0;
};

// The registered notifier, or null while none exists.
INotifier* getNotifier();
// Registers the notifier (null unregisters it).
void SetNotifier(INotifier* notifier);

}  // namespace vcapture
