# A two-module tree (high depends on low) checked against the module map:
cmake_minimum_required(VERSION 3.20)
#   cmake -DFIXTURE=<allowed|forbidden|relative> -P check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../module_boundaries.cmake)
vesk_declare_module(low DIR lib/low)
vesk_declare_module(high DIR lib/high DEPENDS low)
vesk_check_module_boundaries(${CMAKE_CURRENT_LIST_DIR}/${FIXTURE})
message(STATUS "module map kept")
