/*
 * Splits a file's lines into whole records and the runs between them in one pass, taking a record
 * wherever the predicate marks a start, and tests or cleans single record lines.
 */
#include "LineRecords.h"

std::vector<TLineRun> SplitLineRecords(size_t Count, size_t RecordLines,
                                       const std::function<bool(size_t First)>& RecordStartsAt) {
  const auto startsAt = [&](size_t i) { return i + RecordLines <= Count && RecordStartsAt(i); };
  std::vector<TLineRun> runs;
  size_t i = 0;
  while (i < Count) {
    if (startsAt(i)) {
      runs.push_back({i, i + RecordLines, true});
      i += RecordLines;
      continue;
    }
    // Lines up to where the next record starts are no record.
    size_t end = i + 1;
    while (end < Count && !startsAt(end)) ++end;
    runs.push_back({i, end, false});
    i = end;
  }
  return runs;
}

bool IsBlankLine(const String& Line) { return Line.find_first_not_of(" \t") == String::npos; }

String RecordLineText(const String& Text) {
  String s = Text;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') c = ' ';
  return s;
}
