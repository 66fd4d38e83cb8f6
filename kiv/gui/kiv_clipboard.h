#pragma once
// The process's clipboard objects (Windows build): the provider that holds this program's copied
// data and the cached consumer of what the clipboard offers. The clipboard is flushed at a
// defined point, Shutdown, which the last window's Destroy and the host shells call, never from
// a static destructor (that would run under the loader lock, possibly after OLE has gone).

#include "kiv/gui/kiv_consumer_data_object.h"
#include "kiv/gui/kiv_provider_data_object.h"

class KivClipboard {
 public:
  static KivClipboard& Instance();

  // Starts new clipboard content: a provider that is still the clipboard is flushed there, the
  // old provider released; returns a new provider for the caller to fill (null without memory).
  KivDataObject* ReleaseProvider();
  // Puts the current provider on the clipboard; true on success.
  bool SetProvider();
  // What the clipboard offers, cached until ReleaseConsumer.
  KivConsumerDataObject* GetConsumer();
  // Deletes the cached consumer when it is the one given.
  void ReleaseConsumer(KivConsumerDataObject* consumer);
  // Leaves this program's copied data on the clipboard for other programs (when it is still
  // there) and releases both objects.
  void Shutdown();

  KivProviderDataObject* GetProvider() const { return provider_; }

 private:
  KivClipboard() = default;
  void FlushAndReleaseProvider();

  KivConsumerDataObject* consumer_ = nullptr;
  KivProviderDataObject* provider_ = nullptr;
};

// Whether the clipboard offers the format.
bool kiv_clipboard_has_format(const KivClipboardFormat& format);
