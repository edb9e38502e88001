// Fetching the remote notice and its pictures on the calling thread, within a few seconds
// whatever the server does; no Qt (the window runs these on threads of their own).
//
// The notice is a UTF-8 JSON file; its values are read at the paths the notice file's layout
// names, as code page 936 texts. A notice that could not be fetched whole with a success status,
// or is no JSON, is not read: its values are all empty and `failure` says why. Stateless; safe
// from any thread.
#pragma once

#include <atomic>
#include <string>

#include "text/text.h"

namespace nc {

struct NoticeValues {
  bool read = false;          // fetched whole with a success status and parsed as JSON
  bool namesRelease = false;  // read, and it holds a release text (possibly an empty one)
  std::string failure;        // why it was not read (UTF-8); empty when it was
  Text release;               // date['version_number']
  Text downloadLink;          // date.Attributes['download_link']
  Text information;           // date.Attributes.information
  Text updateText;            // date.Attributes['Check-for-updates']
  Text pictureSwitch;         // date['Picture_on']
  Text firstPicture;          // date.Attributes['Picture_output 1']
  Text secondPicture;         // date.Attributes['Picture_output 2']
  Text debug;                 // date.debug
};

// Fetches and reads the notice at `url`; `cancel` (may be null) aborts the fetch.
NoticeValues fetchNotice(const Text& url, const std::atomic<bool>* cancel);

// The bytes of the picture at `url`; empty when it could not be fetched.
ByteSet fetchNoticePicture(const Text& url, const std::atomic<bool>* cancel);

}  // namespace nc
