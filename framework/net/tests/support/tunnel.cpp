// Creates and removes the tun links that the network-detection tests watch.
#include "tunnel.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

PeerTunnel::PeerTunnel(const std::string& name, bool carrier) : name_(name) {
    if (carrier) {
        fd_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        struct ifreq request = {};
        request.ifr_flags = IFF_TUN | IFF_NO_PI;
        strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
        if (fd_ < 0 || ioctl(fd_, TUNSETIFF, &request) != 0) return;
    } else if (system(("ip tuntap add dev " + name + " mode tun").c_str()) != 0) {
        return;
    }
    ok_ = system(("ip link set " + name + " up").c_str()) == 0;
}

PeerTunnel::~PeerTunnel() {
    if (fd_ >= 0) {
        close(fd_); // the device goes with the last process that holds it
    } else if (ok_) {
        int ignored = system(("ip link del " + name_).c_str());
        (void)ignored;
    }
}
