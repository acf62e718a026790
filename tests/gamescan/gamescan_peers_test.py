#!/usr/bin/env python3
"""GameScan against real peers: vekquery and qstat ask the same stand-in servers (and a real
QuakeWorld server) and must agree; a master's reply becomes an address file; the command line
refuses what it cannot do with a clear line. Run inside a network namespace of its own:

    unshare -n sh -c 'ip link set lo up && python3 gamescan_peers_test.py VEKQUERY'
"""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'support'))
from standin import StandIn, control, pstr, record6, text  # noqa: E402

VEKQUERY = None
HERE = os.path.dirname(os.path.abspath(__file__))


def vekquery(*args, check=True):
    run = subprocess.run([VEKQUERY, *args], capture_output=True, text=True, timeout=60,
                         env=dict(os.environ, VEK2_MSGBOX='auto'))
    if check and run.returncode != 0:
        raise AssertionError('vekquery %s: %d\n%s' % (args, run.returncode, run.stderr))
    return run


def vekquery_json(*args):
    return [json.loads(line) for line in vekquery('--json', *args).stdout.splitlines()]


def qstat(*args):
    run = subprocess.run(['quakestat', '-noportoffset', '-json', *args], capture_output=True,
                         text=True, timeout=60)
    # qstat leaves the address that control-protocol servers report unquoted.
    return json.loads(re.sub(r'("address": )([0-9.:]+),', r'\1"\2",', run.stdout))


# Key/value replies that qstat reads from a file (-pkt) and vekquery from a stand-in.
STATUS_CASES = [
    ('quake2_status', 5001, 'q2s',
     b'\xff\xff\xff\xffprint\n\\hostname\\Frag Fest\\mapname\\q2dm1\\gamename\\baseq2\\maxclients\\16'
     b'\\timelimit\\20\n5 40 "Alpha"\n-2 120 "Be ta"\n'),
    ('heretic2_status', 5002, 'hrs',
     b'\xff\xff\xff\xffprint\n\\hostname\\Snakes\\map\\ht2dm1\\maxclients\\8\n5 40 "Alpha"\n'),
    ('sin_status', 5005, 'sns',
     b'\xff\xff\xff\xffprint\n\\hostname\\SiN City\\mapname\\dm1\\maxclients\\12\n9 70 "Blade"\n'),
    ('quakeworld_status', 5006, 'qws',
     b'\xff\xff\xff\xffn\\maxclients\\8\\map\\dm4\\*gamedir\\qw\\hostname\\QW Arena\\fraglimit\\30\n'
     b'12 7 12 33 "ace" "base" 4 12\n14 0 3 80 "deuce" "" 1 2\n'),
    ('hexenworld_status', 5007, 'hws',
     b'\xff\xff\xff\xffn\\hostname\\HW\\map\\demo1\\*gamedir\\data1\\maxclients\\16\n'
     b'3 10 2 50 "Crusader" "" 1 2\n'),
    ('unreal_indexed_status', 5008, 'uns',
     b'\\hostname\\U\\gamename\\ut\\numplayers\\2\\maxplayers\\10\\mapname\\DM-Deck16\\player_0\\Ann'
     b'\\frags_0\\3\\ping_0\\50\\team_0\\1\\skin_0\\Soldier\\mesh_0\\Male\\player_1\\Bo\\frags_1\\7'
     b'\\ping_1\\20\\final\\\\queryid\\12.1'),
    ('shogo_indexed_status', 5009, 'sgs',
     b'\\hostname\\Siege\\gamename\\shogo\\mapname\\Base\\maxplayers\\8\\numplayers\\1\\player_0\\Hex'
     b'\\frags_0\\4\\ping_0\\60\\final\\\\queryid\\1.1'),
    ('blood2_indexed_status', 5011, 'gps',
     b'\\hostname\\Cabal\\mapname\\Cathedral\\gametype\\bloodbath\\maxplayers\\4\\numplayers\\1'
     b'\\player_0\\Caleb\\frags_0\\9\\ping_0\\30\\final\\\\queryid\\1.1'),
]

NQ_RULES = [('sv_gravity', '800'), ('teamplay', '1'), ('noexit', '0')]
NQ_PLAYERS = [(0, 'Ranger', 0x4C, 12, 95, '127.0.0.1:5000'), (1, 'Shub', 0x00, -1, 3, '127.0.0.1:5001')]


def control_server(request):
    """Answers the control protocol by command, whatever the asker's exact bytes."""
    if len(request) < 5 or request[:2] != b'\x80\x00':
        return []
    command = request[4]
    if command == 0x02:
        return [control(0x83, text('127.0.0.1:26000') + text('NQ Server') + text('e1m1') +
                        bytes([len(NQ_PLAYERS), 8, 3]))]
    if command == 0x03 and len(request) > 5 and request[5] < len(NQ_PLAYERS):
        number, name, colors, frags, seconds, address = NQ_PLAYERS[request[5]]
        return [control(0x84, bytes([number]) + text(name) + bytes([colors, 0, 0, 0]) +
                        struct.pack('<ii', frags, seconds) + text(address))]
    if command == 0x04:
        after = request[5:].split(b'\0')[0].decode('latin-1')
        names = [n for n, _ in NQ_RULES]
        index = 0 if not after else (names.index(after) + 1 if after in names else len(names))
        if index >= len(NQ_RULES):
            return [control(0x85, b'')]
        return [control(0x85, text(NQ_RULES[index][0]) + text(NQ_RULES[index][1]))]
    return []


def qstat_seconds(shown):
    """qstat shows a connection time as "1m35s" or "3s"."""
    minutes, _, seconds = shown.rstrip('s').rpartition('m')
    return int(minutes or 0) * 60 + int(seconds)


def common(ours, theirs, what):
    """What both tools report, in one form: the server and each player's name and score."""
    players = sorted((p['name'], p['frags']) for p in ours['playerlist'])
    their_players = sorted((p['name'], p['score']) for p in theirs.get('players', []))
    return ((ours['name'], ours['map'], ours['players'], ours['maxplayers'], players),
            (theirs['name'], theirs['map'], theirs['numplayers'], theirs['maxplayers'], their_players))


class AgreesWithQstat(unittest.TestCase):
    def check_rules(self, ours, theirs):
        # qstat keeps back the rules it shows elsewhere; every one it lists is ours too.
        for name, value in theirs.get('rules', {}).items():
            self.assertEqual(ours['rules'].get(name), value, 'rule %s' % name)


def make_status_case(what, game_type, protocol, reply):
    def test(self):
        folder = tempfile.mkdtemp()
        try:
            path = os.path.join(folder, 'reply.bin')
            with open(path, 'wb') as out:
                out.write(reply)
            with StandIn(lambda request: [reply]) as server:
                ours, = vekquery_json('-t', str(game_type), '-R', '-P', '127.0.0.1:%d' % server.port)
                theirs, = qstat('-' + protocol, '127.0.0.1:%d' % server.port, '-pkt', path, '-R', '-P')
        finally:
            shutil.rmtree(folder)
        self.assertNotEqual(ours['ping'], 9999)
        mine, qstats = common(ours, theirs, what)
        self.assertEqual(mine, qstats)
        self.check_rules(ours, theirs)
    test.__name__ = 'test_' + what
    return test


for _case in STATUS_CASES:
    setattr(AgreesWithQstat, 'test_' + _case[0], make_status_case(*_case))


def make_control_case(what, game_type, protocol, rules_too):
    def test(self):
        with StandIn(control_server) as server:
            ours, = vekquery_json('-t', str(game_type), '-R', '-P', '127.0.0.1:%d' % server.port)
            theirs, = qstat('-' + protocol, '127.0.0.1:%d' % server.port, '-R', '-P')
        self.assertEqual(theirs['status'], 'online')
        mine, qstats = common(ours, theirs, what)
        self.assertEqual(mine[:4], qstats[:4])
        if rules_too:
            self.assertEqual(mine, qstats)
            self.check_rules(ours, theirs)
            seconds = {p['name']: qstat_seconds(p['time']) for p in theirs['players']}
            self.assertEqual({p['name']: p['time'] for p in ours['playerlist']}, seconds)
    test.__name__ = 'test_' + what
    return test


# qstat's Hexen II walk stops after the first rule and player, so only the server line is compared.
AgreesWithQstat.test_quake_control_protocol = make_control_case('quake_control_protocol', 5003, 'qs', True)
AgreesWithQstat.test_hexen2_control_protocol = make_control_case('hexen2_control_protocol', 5004, 'h2s', False)


class LiveQuakeWorld(unittest.TestCase):
    """mvdsv with ktx on 127.0.0.1:27500 and a pretend player."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists('/usr/games/mvdsv') or not os.path.isdir('/usr/share/games/quake/ktx'):
            raise unittest.SkipTest('mvdsv and ktx are not installed')
        cls.folder = tempfile.mkdtemp()
        os.makedirs(os.path.join(cls.folder, 'qw', 'maps'))
        subprocess.run([sys.executable, os.path.join(HERE, 'support', 'mkbsp.py'),
                        os.path.join(cls.folder, 'qw', 'maps', 'start.bsp')], check=True)
        shutil.copytree('/usr/share/games/quake/ktx', os.path.join(cls.folder, 'ktx'), symlinks=True)
        cls.server = subprocess.Popen(
            ['/usr/games/mvdsv', '-port', '27500', '+gamedir', 'ktx', '+set', 'k_defmap', 'start',
             '+hostname', 'LoopbackQW', '+map', 'start'],
            cwd=cls.folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        cls.client = None
        if not cls.wait_status():
            cls.tearDownClass()
            raise AssertionError('mvdsv did not answer')
        cls.client = subprocess.Popen([sys.executable, os.path.join(HERE, 'support', 'qwclient.py'),
                                       '27500', 'Tester', '30'], stdout=subprocess.PIPE, text=True)
        if 'connected' not in cls.client.stdout.readline():
            cls.tearDownClass()
            raise AssertionError('the pretend player could not connect')
        # The status lists the player once the server has run a frame with it.
        for _ in range(50):
            if b'Tester' in cls.status():
                break
            time.sleep(0.1)

    @classmethod
    def status(cls):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.settimeout(0.2)
        try:
            s.sendto(b'\xff\xff\xff\xffstatus\n', ('127.0.0.1', 27500))
            return s.recvfrom(8192)[0]
        except OSError:
            return b''
        finally:
            s.close()

    @classmethod
    def wait_status(cls):
        for _ in range(100):
            if cls.status():
                return True
            time.sleep(0.1)
        return False

    @classmethod
    def tearDownClass(cls):
        for process in (cls.client, cls.server):
            if process:
                process.terminate()
                process.wait()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_json_agrees_with_qstat(self):
        ours, = vekquery_json('-t', '5006', '-R', '-P', '127.0.0.1:27500')
        theirs, = qstat('-qws', '127.0.0.1:27500', '-R', '-P')
        self.assertLess(ours['ping'], 9999)
        self.assertEqual((ours['name'], ours['map'], ours['game'], ours['players'], ours['maxplayers']),
                         (theirs['name'], theirs['map'], theirs['gametype'], theirs['numplayers'],
                          theirs['maxplayers']))
        for name, value in theirs['rules'].items():
            self.assertEqual(ours['rules'].get(name), value, 'rule %s' % name)
        self.assertEqual([(p['number'], p['name'], p['frags'], p['ping']) for p in ours['playerlist']],
                         [(p['number'], p['name'], p['score'], p['ping']) for p in theirs['players']])
        self.assertEqual(ours['playerlist'][0]['name'], 'Tester')
        self.assertEqual((ours['playerlist'][0]['color1'], ours['playerlist'][0]['color2']), (4, 12))

    def test_table_shows_the_server_with_rules_and_players_below(self):
        lines = vekquery('-t', '5006', '-R', '-P', '127.0.0.1:27500').stdout.splitlines()
        self.assertTrue(lines[0].startswith('ADDRESS'))
        server = lines[1].split()
        self.assertEqual(server[0], '127.0.0.1:27500')
        self.assertLess(int(server[1]), 9999)
        self.assertEqual(server[2:], ['1/8', 'start', 'ktx', 'LoopbackQW'])
        self.assertIn('    rule   hostname = LoopbackQW', lines)
        self.assertTrue(any(line.startswith('    player') and 'Tester' in line for line in lines))


class Master(unittest.TestCase):
    def test_quakeworld_master_reply_becomes_the_address_file(self):
        servers = [('127.0.0.1', 27500), ('10.1.2.3', 27501), ('192.168.0.9', 28000)]
        reply = b'\xff\xff\xff\xffd\n' + b''.join(record6(a, p) for a, p in servers)
        folder = tempfile.mkdtemp()
        try:
            path = os.path.join(folder, 'qw.dat')
            with StandIn(lambda request: [reply] if request.startswith(b'c\n') else []) as master:
                ours, = vekquery_json('-t', '10006', '-o', path, '127.0.0.1:%d' % master.port)
            with open(path) as written:
                self.assertEqual(written.read(), ''.join('%s:%d\n' % s for s in servers))
            self.assertLess(ours['ping'], 9999)
            # The file is a list vekquery itself reads back.
            run = vekquery('-t', '5006', '-n', '3', '-f', path, '--json')
            self.assertEqual([json.loads(line)['address'] for line in run.stdout.splitlines()],
                             ['%s:%d' % s for s in servers])
        finally:
            shutil.rmtree(folder)


class CommandLine(unittest.TestCase):
    CASES = [
        ('unknown_type', ['-t', '5099', '127.0.0.1'], 'unknown game type 5099'),
        ('type_that_is_no_number', ['-t', 'quake', '127.0.0.1'], 'unknown game type quake'),
        ('bad_dotted_address', ['1.2.3'], 'bad address 1.2.3'),
        ('port_out_of_range', ['127.0.0.1:70000'], 'bad address 127.0.0.1:70000'),
        ('master_without_output_file', ['-t', '10001', '127.0.0.1'], 'needs -o FILE'),
        ('output_file_for_a_game_server', ['-o', 'x.dat', '127.0.0.1'], '-o is for master queries'),
        ('no_server', ['-R'], 'no server given'),
        ('missing_list_file', ['-f', '/nonexistent/list.txt'], 'cannot read the address list'),
        ('zero_at_once', ['-n', '0', '127.0.0.1'], '-n needs a count'),
        ('unknown_option', ['-x', '127.0.0.1'], 'unknown option -x'),
    ]

    def test_errors_are_one_clear_line_and_a_failure_exit(self):
        for what, args, message in self.CASES:
            with self.subTest(what):
                run = vekquery(*args, check=False)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn(message, run.stderr.splitlines()[0])
                self.assertEqual(run.stdout, '')

    def test_name_that_does_not_resolve_is_reported_and_the_rest_answered(self):
        with StandIn(lambda request: [b'\xff\xff\xff\xffprint\n\\hostname\\Up\n']) as server:
            run = vekquery('--json', 'no-such-host.invalid', '127.0.0.1:%d' % server.port, check=False)
        self.assertEqual(run.returncode, 1)
        self.assertIn('no-such-host.invalid', run.stderr)
        self.assertEqual([json.loads(line)['name'] for line in run.stdout.splitlines()], ['Up'])

    def test_silent_server_has_ping_9999_in_both_forms(self):
        with StandIn(lambda request: []) as server:
            address = '127.0.0.1:%d' % server.port
            table = vekquery(address).stdout.splitlines()
            row, = vekquery_json(address)
        self.assertEqual(table[1].split()[:2], [address, '9999'])
        self.assertEqual(row['ping'], 9999)
        self.assertEqual(len(server.requests), 4, 'two start requests from each run')

    def test_names_are_valid_json_whatever_bytes_the_server_sends(self):
        reply = b'\xff\xff\xff\xffprint\n\\hostname\\Q"uo\x01\xe9\\map\\m\n'
        with StandIn(lambda request: [reply]) as server:
            row, = vekquery_json('127.0.0.1:%d' % server.port)
        self.assertEqual(row['name'], 'Q"uo\x01\xe9')
        self.assertEqual(row['map'], 'm')


if __name__ == '__main__':
    VEKQUERY = sys.argv.pop(1)
    # The programs this run starts keep their settings and runtime files (the layer's session, Qt's)
    # in a folder of the run's own, gone with it, rather than in the user's.
    with tempfile.TemporaryDirectory(prefix='vek2-gamescan-') as home:
        runtime = os.path.join(home, 'runtime')
        os.mkdir(runtime, 0o700)
        os.environ.update(VEK2_HOME=home, XDG_RUNTIME_DIR=runtime)
        passed = unittest.main(verbosity=2, exit=False).result.wasSuccessful()
    sys.exit(0 if passed else 1)
