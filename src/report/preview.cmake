# The report preview window and ShowReport (widgets and printing).
add_library(tavo_preview STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PreviewHooks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewIcons.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewMarginsDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewPageListModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewPageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewThumbnailDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewWindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportShow.cpp
)
set_target_properties(tavo_preview PROPERTIES AUTOMOC ON)
target_include_directories(tavo_preview PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tavo_preview PUBLIC tavo_report tavo_common Qt6::Widgets Qt6::PrintSupport)
