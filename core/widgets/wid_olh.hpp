// Online help, WIDGET_OLH: topic files (".help") in the directories of
// !HELP_PATH, one topic each, with a table of subtopics and their texts,
// shown through the online-help slots of the window-system table (189 show
// the window with its topics, 190 set the topic and its subtopic list, 191
// append text, 192 close the system's help viewer). The help window calls
// back into the functions below when the user picks a topic, a subtopic,
// Help or Quit. Main thread only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "jix_export.h"

extern "C" {

// Searches the help path and builds the topic list (kept for the process).
void JIX_WidgetOlhFindFiles(void);
// Opens topic index's file for reading (the open one is closed first); null
// when it cannot be opened, which closes online help.
std::FILE *JIX_WidgetOlhOpenTopicFile(int index);
// Closes the open topic file.
void JIX_WidgetOlhCloseTopicFile(int release);
// Makes topic index current and reads its subtopic table (slot 190).
void JIX_WidgetOlhLoadTopics(int index);
// Shows subtopic index's text (slot 191).
void JIX_WidgetOlhShowTopic(int index);
// Shows the introductory text (slot 191).
void JIX_WidgetOlhShowIntro(void);
// Closes online help (slot 192, the topic file, the subtopics); the topic
// list and the current topic stay.
void JIX_WidgetOlhClose(void);

}  // extern "C"

namespace jix {

// WIDGET_OLH [, 'topic [subtopic]'].
void pro_widget_olh(int argc, JIX_VPTR argv[]);

// What online help holds, for tests: the topics and their files, the
// current topic, the subtopic names and the subtopic shown last.
struct OlhState {
  std::vector<std::string> topics, files, subtopics;
  int current = 0;
  int shown = -1;
  long reads = 0;  // subtopic texts read from topic files
};
OlhState olh_state();

}  // namespace jix
