# The table plot that zp5-check writes for --svg, in a library of its own so
# that the unit tests link it without the rest of the checker.
add_library(zp5_check_plot STATIC ${CMAKE_CURRENT_LIST_DIR}/table_plot.cpp)
target_link_libraries(zp5_check_plot PUBLIC zp5_core PRIVATE zp5_warnings)
