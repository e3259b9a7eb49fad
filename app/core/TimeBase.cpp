/*
 * Turns instants (seconds since 1970 UTC) into UTC parts for the astronomy engine and into local
 * wall-clock time, and builds the zone caption. It also groups a table's rows, fed in time order
 * through AddOffsetRun, into runs sharing one UTC offset and daylight flag. OffsetRunsText and
 * TableOffsetNote turn those runs into the note under the table.
 */
#include "TimeBase.h"

#include <cstdlib>

#include "SysUtils.h"

TZoneState ReadZoneState() {
  TZoneState zone;
  zone.State = GetTimeZoneInformation(zone.Info);
  return zone;
}

std::tm LocalWallTime(crt::time_t Instant) { return *crt::localtime(&Instant); }

std::tm UtcPartsOf(crt::time_t Instant) {
  std::tm parts = *crt::gmtime(&Instant);
  // The UTC parts carry no daylight flag, whatever the run-time left in the field.
  parts.tm_isdst = 0;
  return parts;
}

Astral::TUtcTime UtcInstantOf(crt::time_t Instant) {
  return Astral::UtcTimeFrom(UtcPartsOf(Instant));
}

Astral::TUtcTime UtcNow() { return UtcInstantOf(crt::time(nullptr)); }

String ZoneCaption(const TZoneState& Zone) {
  if (Zone.DaylightInForce()) return TimeTexts::ZonePrefix + Zone.Info.DaylightName + " (DST)";
  // Standard time, or a zone that has no daylight time at all (UTC, Asia/Tokyo).
  return TimeTexts::ZonePrefix + Zone.Info.StandardName + " (Not DST)";
}

void AddOffsetRun(std::vector<TOffsetRun>& Runs, crt::time_t Instant) {
  bool daylight = false;
  const int offset = LocalOffsetMinutes(static_cast<double>(Instant), &daylight);
  AddOffsetRun(Runs, Instant, offset, daylight);
}

void AddOffsetRun(std::vector<TOffsetRun>& Runs, crt::time_t Instant, int OffsetMinutes,
                  bool Daylight) {
  // A run grows only while both the offset and the daylight flag match; 60 minutes with daylight
  // and 60 without make two runs.
  if (!Runs.empty() && Runs.back().OffsetMinutes == OffsetMinutes &&
      Runs.back().Daylight == Daylight) {
    Runs.back().Last = Instant;
    return;
  }
  Runs.push_back({Instant, Instant, OffsetMinutes, Daylight});
}

String UtcOffsetText(int OffsetMinutes) {
  // The sign comes from the signed value and the digits from its magnitude: -210 gives 3 and 30,
  // so "UTC-03:30", and -30 gives "UTC-00:30".
  const int a = std::abs(OffsetMinutes);
  return String("UTC") + (OffsetMinutes < 0 ? "-" : "+") + FormatFloat("00", a / 60) + ":" +
         FormatFloat("00", a % 60);
}

String LocalTimeLabel(crt::time_t Instant) {
  String text = crt::AsctimeText(LocalWallTime(Instant));
  // asctime text ends with a line end, dropped here.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

String OffsetRunsText(const std::vector<TOffsetRun>& Runs,
                      const std::function<String(crt::time_t)>& Label) {
  String text;
  for (size_t i = 0; i < Runs.size(); ++i) {
    const TOffsetRun& r = Runs[i];
    if (i > 0) text += ", ";
    text += UtcOffsetText(r.OffsetMinutes);
    // A single run shows only its offset, with no daylight mark or bounds.
    if (Runs.size() == 1) break;
    if (r.Daylight) text += " (DST)";
    if (i == 0)
      text += " up to " + Label(r.Last);
    else if (i + 1 == Runs.size())
      text += " from " + Label(r.First) + " on";
    else
      text += " from " + Label(r.First) + " to " + Label(r.Last);
  }
  return text;
}

String TableOffsetNote(const std::vector<TOffsetRun>& Runs, const char* DstActive,
                       const char* DstNotActive) {
  // No rows give no note.
  if (Runs.empty()) return String();
  if (Runs.size() == 1)
    return String(Runs[0].Daylight ? DstActive : DstNotActive) + " (local time = " +
           OffsetRunsText(Runs) + ")";
  return TimeTexts::SpansAChange + OffsetRunsText(Runs);
}
