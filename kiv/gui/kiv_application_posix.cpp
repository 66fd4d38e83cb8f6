// The native build has no message loop, no windows and no tooltip popup: the loop ends at once
// and nothing is ever under the pointer.

#include "kiv/gui/kiv_application.h"

void KivApplication::PrepareGraphics() {}

int KivApplication::RunMessageLoop() { return 0; }

void KivApplication::TrackTooltip(const void*) {}

void KivApplication::HideTooltip() { tooltip_.Hide(); }

KivActiveRect* KivApplication::FindControl(const KivPoint&, KivPoint*) { return nullptr; }

bool KivApplication::GetTooltipText(KivActiveRect*, std::string*) { return false; }

bool KivApplication::HasActiveWindow() { return false; }

uintptr_t KivApplication::StartTooltipTimer(int) { return 0; }

void KivApplication::KillTooltipTimer(uintptr_t) {}

KivTooltip::~KivTooltip() = default;
bool KivTooltip::Create() { return false; }
void KivTooltip::Show(const KivPoint&, const std::string& text) { text_ = text; }
void KivTooltip::Hide() {}
void KivTooltip::Destroy() { text_.clear(); }
bool KivTooltip::IsShown() const { return false; }
