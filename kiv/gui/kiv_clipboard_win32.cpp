/*
 * Keeps the program's two sides of the OLE clipboard: one provider whose data it offers and one
 * cached consumer for what the clipboard holds. To copy, ReleaseProvider hands out a fresh
 * provider to fill and SetProvider then places it on the clipboard. To paste, GetConsumer wraps
 * the current clipboard object until ReleaseConsumer drops it. Shutdown gives up both.
 */
#include "kiv/gui/kiv_clipboard.h"

#include <new>

// --- Formats ----------------------------------------------------------------------------------

KivClipboardFormat KivClipboardFormat::Standard(uint16_t id) { return KivClipboardFormat{0, id}; }

KivClipboardFormat KivClipboardFormat::Register(const char* name) {
  return KivClipboardFormat{1, static_cast<uint16_t>(RegisterClipboardFormatA(name))};
}

const KivClipboardFormat& kiv_clipboard_file_drop() {
  static const KivClipboardFormat format = KivClipboardFormat::Standard(CF_HDROP);
  return format;
}

const KivClipboardFormat& kiv_clipboard_exchange_xml() {
  static const KivClipboardFormat format = KivClipboardFormat::Register("QXML");
  return format;
}

const KivClipboardFormat& kiv_clipboard_row_ids() {
  static const KivClipboardFormat format = KivClipboardFormat::Register("DABA");
  return format;
}

// --- The clipboard ----------------------------------------------------------------------------

KivClipboard& KivClipboard::Instance() {
  static KivClipboard clipboard;
  return clipboard;
}

void KivClipboard::FlushAndReleaseProvider() {
  if (!provider_) return;
  // Flushing leaves the data on the clipboard after the provider is gone. It is done only while
  // the provider is still the current content, since otherwise the clipboard holds someone else's
  // data.
  if (OleIsCurrentClipboard(static_cast<IDataObject*>(provider_)) == S_OK) OleFlushClipboard();
  provider_->Release();
  provider_ = nullptr;
}

// The returned object is the one provider_ points to, so the next call or Shutdown releases it.
KivDataObject* KivClipboard::ReleaseProvider() {
  FlushAndReleaseProvider();
  KivDataObject* created = KivProviderDataObject::Create();
  provider_ = static_cast<KivProviderDataObject*>(created);
  return created;
}

bool KivClipboard::SetProvider() {
  return provider_ && OleSetClipboard(static_cast<IDataObject*>(provider_)) == S_OK;
}

KivConsumerDataObject* KivClipboard::GetConsumer() {
  if (consumer_) return consumer_;
  IDataObject* offered = nullptr;
  // A failed call still yields a consumer, one that wraps null and reads nothing.
  if (OleGetClipboard(&offered) != S_OK) offered = nullptr;
  consumer_ = new (std::nothrow) KivConsumerDataObject(offered);
  if (offered) offered->Release();  // the consumer keeps its own reference
  return consumer_;
}

void KivClipboard::ReleaseConsumer(KivConsumerDataObject* consumer) {
  // Only the cached consumer is deleted; any other pointer is ignored.
  if (!consumer || consumer != consumer_) return;
  delete consumer_;
  consumer_ = nullptr;
}

void KivClipboard::Shutdown() {
  ReleaseConsumer(consumer_);
  FlushAndReleaseProvider();
}

bool kiv_clipboard_has_format(const KivClipboardFormat& format) {
  IDataObject* offered = nullptr;
  if (OleGetClipboard(&offered) != S_OK || !offered) return false;
  // The inner scope ends the temporary consumer, and with it its reference, before the local one
  // is released.
  bool has = false;
  {
    KivConsumerDataObject consumer(offered);
    has = consumer.HasFormat(0, format);
  }
  offered->Release();
  return has;
}
