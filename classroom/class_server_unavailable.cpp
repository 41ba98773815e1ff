#include "classroom/class_server.h"

// The class service of a build without a class server: it refuses to start.

namespace classroom {

std::unique_ptr<ClassService> start_class_service(ClassServiceSettings const&, ClassInbox&,
                                                  std::string& error) {
    error = "this build has no class server";
    return nullptr;
}

std::string choose_class_address(std::string_view requested) {
    return requested.empty() ? std::string("127.0.0.1") : std::string(requested);
}

}  // namespace classroom
