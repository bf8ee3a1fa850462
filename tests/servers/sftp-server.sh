#!/usr/bin/env bash
# Runs a real OpenSSH sshd that offers only SFTP (internal-sftp) with password
# login, for the transfer tests. It stays in the foreground; stop it with SIGTERM.
#
#   sftp-server.sh WORKDIR ROOT PORT USER
#   password in the environment variable SFTP_TEST_PASSWORD
#
# WORKDIR receives the per-run ed25519 host key, the sshd_config and the user
# database; ROOT is the folder the client sees as the server's "/".
#
# The login user exists only for this sshd: nss_wrapper hands sshd a passwd file
# holding the user with a crypt(3) hash of the password, so no system account
# and no system password is touched. The user gets the uid the script runs as,
# because an unprivileged sshd can only start sessions as itself.
#
# Run as root, sshd chroots the session into ROOT, so "/IN" on the wire is
# ROOT/IN. sshd accepts a chroot only when every folder up to "/" is owned by
# root and writable by no one else, which rules out anything below /tmp; the
# caller picks such a ROOT (e.g. below /run). Run as another user there is no
# chroot: the session starts in ROOT and paths are ROOT's real paths.
set -euo pipefail

workdir="$1" root="$2" port="$3" user="$4"
password="${SFTP_TEST_PASSWORD:?SFTP_TEST_PASSWORD must hold the password}"
nss_wrapper="$(ls /usr/lib/*/libnss_wrapper.so /usr/lib/libnss_wrapper.so 2>/dev/null | head -n 1 || true)"
if [ -z "$nss_wrapper" ]; then
  echo "sftp-server: libnss_wrapper.so is missing (install libnss-wrapper)" >&2
  exit 2
fi

mkdir -p "$workdir"
hostkey="$workdir/ssh_host_ed25519_key"
[ -f "$hostkey" ] || ssh-keygen -q -t ed25519 -N '' -C sablecrest-test -f "$hostkey"

uid="$(id -u)" gid="$(id -g)"
hash="$(printf '%s' "$password" | openssl passwd -6 -stdin)"
{ grep -v "^$user:" /etc/passwd || true; echo "$user:$hash:$uid:$gid:Sablecrest test:$root:/bin/sh"; } >"$workdir/passwd"
{ grep -v "^$user:" /etc/group || true; echo "$user:x:$gid:"; } >"$workdir/group"

if [ "$uid" -eq 0 ]; then
  # The pre-authentication child of a root sshd chroots here.
  mkdir -p /run/sshd && chmod 755 /run/sshd
  session="ChrootDirectory $root
ForceCommand internal-sftp
PermitRootLogin yes"
else
  session="ForceCommand internal-sftp -d $root
PermitRootLogin no"
fi

cat >"$workdir/sshd_config" <<EOF
ListenAddress 127.0.0.1:$port
HostKey $hostkey
PidFile none
UsePAM no
UseDNS no
PasswordAuthentication yes
PermitEmptyPasswords no
KbdInteractiveAuthentication no
PubkeyAuthentication no
HostbasedAuthentication no
GSSAPIAuthentication no
AuthorizedKeysFile none
AllowUsers $user
AllowTcpForwarding no
X11Forwarding no
StrictModes no
MaxStartups 50
LogLevel VERBOSE
Subsystem sftp internal-sftp
$session
EOF

export LD_PRELOAD="$nss_wrapper"
export NSS_WRAPPER_PASSWD="$workdir/passwd" NSS_WRAPPER_GROUP="$workdir/group"
exec /usr/sbin/sshd -D -e -f "$workdir/sshd_config"
