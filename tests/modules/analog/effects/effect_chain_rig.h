#pragma once
// The effects wrapper with its chorus, delay and reverb, wired and linked as the instrument
// does it, in a WiredRig, at a rate given as the headers' text. Fed signals: the wrapper's
// inputs 1..4, then, when asked for, the clocks of chorus and delay (else they stay silent);
// the wrapper's outputs 1 and 2 are collected.

#include <string>

#include "modules/analog/effects/effect_presets.h"
#include "modules/analog/effects/pm_effect_wrapper.h"
#include "modules/analog/effects/pm_sync_chorus.h"
#include "modules/analog/effects/reverberator.h"
#include "modules/analog/effects/sync_ping_pong_delay.h"
#include "tests/support/wired_rig.h"

struct EffectChainRig {
  explicit EffectChainRig(const std::string& rate = "44100", bool feed_clocks = false) {
    wrapper =
        rig.Add<t_pm_effect_wrapper>(pm_effect_wrapper_create((rate + " 1024 Effects").c_str()));
    chorus = rig.Add<t_pm_sync_chorus>(pm_sync_chorus_create((rate + " 1024 Chorus").c_str()));
    delay = rig.Add<t_sync_ping_pong_delay>(
        sync_ping_pong_delay_create((rate + " 1024 Delay").c_str()));
    reverb = rig.Add<t_reverberator>(reverberator_create((rate + " 1024 Reverb").c_str()));
    if (!wrapper || !chorus || !delay || !reverb) return;
    rig.Feed(wrapper, 1, 4);
    if (feed_clocks) {
      rig.Feed(chorus, 1, 1);
      rig.Feed(delay, 1, 1);
    }
    for (int k = 0; k < 2; ++k) {
      rig.Connect(wrapper, 3 + k, chorus, 2 + k);
      rig.Connect(chorus, 1 + k, wrapper, 5 + k);
      rig.Connect(wrapper, 5 + k, delay, 2 + k);
      rig.Connect(delay, 1 + k, wrapper, 7 + k);
      rig.Connect(wrapper, 7 + k, reverb, 1 + k);
      rig.Connect(reverb, 1 + k, wrapper, 9 + k);
    }
    rig.Collect(wrapper, 1, 2);
    built = rig.Build() && Link(wrapper, chorus, delay, reverb);
  }

  // Links the effects and their preset tables to the wrapper; true when it took them.
  static bool Link(t_module* wrapper, t_module* chorus, t_module* delay, t_module* reverb) {
    const t_control_link links[3] = {{chorus, chorus_presets, kChorusPresetCount},
                                     {delay, delay_presets, kDelayPresetCount},
                                     {reverb, reverb_presets, kReverbPresetCount}};
    const t_control_args args = control_args_links(links, 3);
    return wrapper->slots.control(wrapper, control_link_modules, &args) == 1;
  }

  WiredRig rig;
  t_pm_effect_wrapper* wrapper = nullptr;
  t_pm_sync_chorus* chorus = nullptr;
  t_sync_ping_pong_delay* delay = nullptr;
  t_reverberator* reverb = nullptr;
  bool built = false;
};
