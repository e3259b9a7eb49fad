// The readers of the matrix documents (TMatrix, TIntMatrix dense and sparse, TMat3D, TMat4D) and
// of the feature matrix's text, fed damaged documents in every form they read: a document a
// reader cannot read is its failure status, never an exception, and a reading that reports
// success leaves an object whose getters work.

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "Classes.h"
#include "DOV_dstruct_typed.h"
#include "DOV_intmatrix.h"
#include "DOV_matrix.h"
#include "DOV_matrix3d.h"
#include "DOV_matrix4d.h"
#include "DOV_streams.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "TextFile.h"

namespace {

// A count a damaged document may hold where a size or an index belongs: negative, 0, a few, far
// beyond any object a document may announce (2^27 up to the largest 32-bit integer, chosen by
// its bit length), or any 32-bit integer.
rc::Gen<Integer> HostileCount() {
  return rc::gen::oneOf(
      rc::gen::inRange<Integer>(-2, 5),
      rc::gen::resize(rc::kNominalSize, rc::gen::mapcat(rc::gen::inRange(28, 32), [](int bits) {
                        const Integer lo = Integer{1} << (bits - 1);
                        const Integer hi = bits == 31 ? std::numeric_limits<Integer>::max()
                                                      : (Integer{1} << bits);
                        return rc::gen::inRange<Integer>(lo, hi);
                      })),
      rc::gen::element(std::numeric_limits<Integer>::max(), std::numeric_limits<Integer>::min()),
      rc::gen::arbitrary<Integer>());
}

// A value from Lo up to (not including) Hi, as likely at the first case as at the last.
template <class T>
T Uniform(T Lo, T Hi) {
  return *rc::gen::resize(rc::kNominalSize, rc::gen::inRange<T>(Lo, Hi));
}

// The places of the runs in Text that IsRun(c) holds for, at least MinLength long.
std::vector<std::pair<std::size_t, std::size_t>> Runs(const std::string& Text,
                                                       int (*IsRun)(int), std::size_t MinLength) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < Text.size();) {
    std::size_t j = i;
    while (j < Text.size() && IsRun(static_cast<unsigned char>(Text[j]))) ++j;
    if (j - i >= MinLength) runs.emplace_back(i, j - i);
    i = j > i ? j : i + 1;
  }
  return runs;
}

// A document with one to three kinds of damage: a number replaced by a hostile count, a letter
// of a word changed (a tag, a kind word), a byte changed or taken out, or the document cut.
std::string Damaged(std::string Doc) {
  const int steps = Uniform(1, 4);
  for (int k = 0; k < steps && !Doc.empty(); ++k) {
    switch (Uniform(0, 6)) {
      case 0: {
        const auto numbers = Runs(Doc, isdigit, 1);
        if (numbers.empty()) break;
        const auto [at, length] = numbers[Uniform<std::size_t>(0, numbers.size())];
        Doc.replace(at, length, std::to_string(*HostileCount()));
        break;
      }
      case 1: {
        const auto words = Runs(Doc, isalpha, 3);
        if (words.empty()) break;
        const auto [at, length] = words[Uniform<std::size_t>(0, words.size())];
        Doc[at + Uniform<std::size_t>(0, length)] = Uniform('a', '{');
        break;
      }
      case 2: Doc[Uniform<std::size_t>(0, Doc.size())] = *rc::gen::arbitrary<char>(); break;
      case 3: Doc.erase(Uniform<std::size_t>(0, Doc.size()), 1); break;
      default: Doc.resize(Uniform<std::size_t>(0, Doc.size())); break;
    }
  }
  return Doc;
}

// Every element of a small object and the corners and middle of a large one.
template <class Visit>
void EveryOrSome(Integer N, Visit visit) {
  if (N <= 64) {
    for (Integer i = 1; i <= N; ++i) visit(i);
  } else {
    for (const Integer i : {Integer{1}, Integer{2}, N / 2, N - 1, N}) visit(i);
  }
}

// The forms of a document reader: the text of the document and how its reader takes it, from a
// stream, an open text file or a named file.
enum class Form { Stream, OpenFile, NamedFile };
void showValue(Form F, std::ostream& Out) {
  Out << (F == Form::Stream ? "stream" : F == Form::OpenFile ? "open text file" : "named file");
}

template <class Object>
bool ReadDocument(Object& M, const std::string& Doc, Form F, const testsupport::TempDir& Dir) {
  const String name = Dir.write("doc.xml", Doc).string();
  if constexpr (requires(Object o, TStream& s) { o.ReadFromXMLStream(s, ""); }) {
    if (F == Form::Stream) {
      TStringStream s(Doc);
      return M.ReadFromXMLStream(s, "D");
    }
  }
  if (F == Form::NamedFile) return M.LoadFromXMLFile(name, "D");
  TTextFile f(name);
  f.Reset();
  const bool ok = M.ReadFromOpenXMLFile(f, "D");
  f.CloseFile();
  return ok;
}

template <class Object>
std::string WrittenDocument(Object& M) {
  testsupport::TempDir dir;
  M.SaveAsXMLFile((dir.path() / "w.xml").string(), "D");
  return dir.read("w.xml");
}

void CheckMatrix(const TMatrix& M) {
  RC_ASSERT(M.NrOfColumns() >= 0);
  RC_ASSERT(M.NrOfRows() >= 0);
  EveryOrSome(M.NrOfColumns(), [&](Integer c) {
    EveryOrSome(M.NrOfRows(), [&](Integer r) { (void)M.GetVal(c, r); });
  });
}

void CheckIntMatrix(const TIntMatrix& M) {
  RC_ASSERT(M.NrOfColumns() >= 0);
  RC_ASSERT(M.NrOfRows() >= 0);
  EveryOrSome(M.NrOfColumns(), [&](Integer c) {
    EveryOrSome(M.NrOfRows(), [&](Integer r) { (void)M.GetVal(c, r); });
  });
}

void CheckMat3D(const TMat3D& M) {
  RC_ASSERT(M.NrOfColumns() >= 1 && M.NrOfRows() >= 1 && M.NrOfLayers() >= 1);
  EveryOrSome(M.NrOfColumns(), [&](Integer x) {
    EveryOrSome(M.NrOfRows(), [&](Integer y) {
      EveryOrSome(M.NrOfLayers(), [&](Integer z) { (void)M.GetVal(x, y, z); });
    });
  });
}

void CheckMat4D(const TMat4D& M) {
  RC_ASSERT(M.NrOfColumns() >= 1 && M.NrOfRows() >= 1 && M.NrOfLayers() >= 1 &&
            M.NrOfTimeSlots() >= 1);
  EveryOrSome(M.NrOfColumns(), [&](Integer x) {
    EveryOrSome(M.NrOfRows(), [&](Integer y) {
      EveryOrSome(M.NrOfLayers(), [&](Integer z) {
        EveryOrSome(M.NrOfTimeSlots(), [&](Integer t) { (void)M.GetVal(x, y, z, t); });
      });
    });
  });
}

// Every value through the getter of its feature's kind (the text getter for all of them).
void CheckFeatureMatrix(const TFeatureMatrix& M) {
  for (Integer f = 1; f <= M.NFeatures(); ++f) {
    const TFeatKind kind = M.GetFeatProps(f).FeatKind;
    for (Integer o = 1; o <= M.NObjects(); ++o) {
      const String text = M.GetFeatValStr(f, o);
      if (text.empty()) continue;
      if (kind == fkInteger) (void)M.GetFeatValInt(f, o);
      if (kind == fkDouble) (void)M.GetFeatValDouble(f, o);
      if (kind == fkTriState) (void)M.GetFeatValTriState(f, o);
    }
  }
}

// A matrix document read back in the form F after damage: its reader's status, and the getters
// after a success. An exception leaving the reader fails the property.
template <class Object, class Check>
void ReadDamaged(Object& Source, Form F, Check check) {
  const std::string doc = Damaged(WrittenDocument(Source));
  testsupport::TempDir dir;
  Object back(nullptr);
  if (ReadDocument(back, doc, F, dir)) check(back);
}

}  // namespace

RC_GTEST_PROP(DocumentReaders, ADamagedDocumentIsAStatusAndASuccessLeavesWorkingGetters, ()) {
  const Integer nc = Uniform<Integer>(1, 4), nr = Uniform<Integer>(1, 4),
                nl = Uniform<Integer>(1, 3), nt = Uniform<Integer>(1, 3);
  const auto value = [](Integer i) { return i % 3 == 0 ? 0.0 : 0.25 * i - 1; };
  const Form form = *rc::gen::element(Form::Stream, Form::OpenFile, Form::NamedFile);
  switch (Uniform(0, 6)) {
    case 0: {
      RC_TAG("matrix");
      TMatrix m(nullptr);
      m.Resize(nc, nr);
      for (Integer c = 1; c <= nc; ++c)
        for (Integer r = 1; r <= nr; ++r) m.SetVal(c, r, value(c * 7 + r));
      ReadDamaged(m, form, CheckMatrix);
      break;
    }
    case 1:
    case 2: {
      RC_TAG("integer matrix");
      TIntMatrix m(nullptr);
      m.Resize(nc, nr);
      for (Integer c = 1; c <= nc; ++c)
        for (Integer r = 1; r <= nr; ++r) m.SetVal(c, r, (c * 7 + r) % 3 - 1);
      // The same document read into a dense or a sparse matrix.
      testsupport::TempDir dir;
      const std::string doc = Damaged(WrittenDocument(m));
      TIntMatrix back(nullptr);
      if (*rc::gen::arbitrary<bool>()) back.ArrayToSparse(16);
      if (ReadDocument(back, doc, form, dir)) CheckIntMatrix(back);
      break;
    }
    case 3: {
      RC_TAG("3-D matrix");
      TMat3D m(nullptr);
      m.Resize(nc, nr, nl);
      for (Integer x = 1; x <= nc; ++x)
        for (Integer y = 1; y <= nr; ++y)
          for (Integer z = 1; z <= nl; ++z) m.SetVal(x, y, z, value(x + 3 * y + 9 * z));
      ReadDamaged(m, form, CheckMat3D);
      break;
    }
    case 4: {
      RC_TAG("4-D matrix");
      TMat4D m(nullptr);
      m.Resize(nc, nr, nl, nt);
      for (Integer x = 1; x <= nc; ++x)
        for (Integer y = 1; y <= nr; ++y)
          for (Integer z = 1; z <= nl; ++z)
            for (Integer t = 1; t <= nt; ++t) m.SetVal(x, y, z, t, value(x + y + z + t));
      ReadDamaged(m, form == Form::Stream ? Form::OpenFile : form, CheckMat4D);
      break;
    }
    default: {
      RC_TAG("feature matrix");
      TFeatureMatrix m(nullptr);
      m.Resize(4, nr);
      const TFeatKind kinds[] = {fkInteger, fkDouble, fkString, fkTriState};
      const char* const texts[] = {"-12", "2.5e-3", "two words", "true"};
      for (Integer f = 1; f <= 4; ++f) {
        TFeatProps p;
        p.FeatNum = f;
        p.FeatName = "f" + IntToStr(f);
        p.FeatKind = kinds[f - 1];
        m.SetFeatProps(f, p);
        for (Integer o = 1; o <= nr; ++o)
          if ((f + o) % 2 == 0) m.SetFeatValStr(f, o, texts[f - 1]);
      }
      testsupport::TempDir dir;
      m.Save((dir.path() / "w.txt").string());
      const std::string doc = Damaged(dir.read("w.txt"));
      const String name = dir.write("doc.txt", doc).string();
      TFeatureMatrix back(nullptr);
      Integer status = 0;
      if (form == Form::NamedFile) {
        status = back.Load(name);
      } else {
        TTextFile f(name);
        f.Reset();
        status = back.LoadFromOpenFile(f);
        f.CloseFile();
      }
      if (status == 0) CheckFeatureMatrix(back);
    }
  }
}
