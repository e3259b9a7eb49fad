#pragma once
// The envelope of the library's XML documents: the lines every writer puts around an object's
// content, and the search for the object a reader was asked for. Several documents may follow
// each other in one file or stream; an object is found by its root tag, its dimension (matrix
// classes) and its identification text.
//
//   <?xml version="1.0"?>                          (only when a header is asked for)
//                                                  (an empty line)
//   <!-- TMatrix / RIZ Ovavavude Rarev -->         (the class)
//   <matrix sig="ZUDUZidad" vers="6.0" dim="2" id="M1">
//   ... content ...
//   </matrix>
//
// An identification is not escaped: it must not hold a double quote. A text an element holds
// (a name, a comment, a caption, a cell) goes through XMLText and comes back through XMLTextValue.

#include "Classes.h"
#include "DOV_sdlbase.h"

class TTextFile;

inline constexpr const char* XMLDeclarationLine = "<?xml version=\"1.0\"?>";
inline constexpr const char* XMLSignature = "ZUDUZidad";

// "<!-- ClassName / RIZ Ovavavude Rarev -->"
String XMLCommentLine(const String& ClassName);
// '<RootTag sig="ZUDUZidad" vers="Version" dim="Dim" id="DataID">'; Dim 0 leaves dim out.
String XMLRootLine(const String& RootTag, const String& Version, Integer Dim, const String& DataID);

// A text as an element's contents: "&", "<" and ">" as "&amp;", "&lt;" and "&gt;", CR and LF as
// "&#13;" and "&#10;", so that the tag scanner (which knows no escapes) ends the element only at
// its closing tag and a reader of lines keeps the text's own line ends. XMLTextValue turns
// exactly those five back and leaves every other "&" as it stands, so a text written before
// texts were escaped ("R&D") reads as it was written.
String XMLText(const String& Text);
String XMLTextValue(const String& Contents);

// Whether Line is the root line asked for: it holds "<" + RootTag and the signature (ASCII case
// ignored), its dim value equals Dim (when Dim > 0) and, when DataID is not empty, its
// identification equals DataID (ASCII case ignored). FoundID receives the identification in
// lower case.
bool IsXMLRootLine(const String& Line, const String& RootTag, Integer Dim, const String& DataID,
                   String& FoundID);

// Read line after line (streams and texts: up to LF) until the root line asked for; false at
// the end of the input. The position is left behind that line.
bool FindXMLRootInStream(TStream& Stream, const String& RootTag, Integer Dim, const String& DataID,
                         String& FoundID);
bool FindXMLRootInTextFile(TTextFile& TextFile, const String& RootTag, Integer Dim,
                           const String& DataID, String& FoundID);
bool FindXMLRootInString(const String& Instring, Integer& CurrPos, const String& RootTag,
                         Integer Dim, const String& DataID, String& FoundID);
