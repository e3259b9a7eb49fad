#pragma once
// The chart most cases draw on: 400 x 300 with margins 50/10/20/30 (a data area of 340 x 250
// pixels), both axes 0 ... 10: 34 pixels per unit across, 25 upwards.

#include "DOV_zodoza.h"

inline void LayOutTestChart(TCustomZOdoza& c) {
  c.SetBounds(0, 0, 400, 300);
  c.SetLRim(50);
  c.SetRRim(10);
  c.SetTRim(20);
  c.SetBRim(30);
  c.ForceRange(1, 0, 0, 10, 10);
}
