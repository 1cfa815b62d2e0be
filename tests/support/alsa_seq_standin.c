// A stand-in for the ALSA sequencer on machines without one (no /dev/snd/seq), preloaded into a
// host with LD_PRELOAD as Xvfb stands in for a display; it never ships. Hosts that refuse to
// start their engine without a sequencer client (Qtractor) get one that is alone on the machine:
// it opens and closes, names itself, makes queues and simple ports, takes events and drops them,
// and never has input pending. Its poll descriptor is a pipe that nothing writes to. Every other
// ALSA call (info structs, MIDI event coding, timers) is the real library's.
#define _GNU_SOURCE
#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

struct _snd_seq {
    int pipe[2];
    int nextPort;
    int nextQueue;
};

enum { kClientId = 128 }; // where the kernel numbers its first user client

// What a call that only needs a client answers.
static int accepted(const snd_seq_t* seq) { return seq != NULL ? 0 : -EINVAL; }

int snd_seq_open(snd_seq_t** handle, const char* name, int streams, int mode)
{
    (void) name;
    (void) streams;
    (void) mode;
    if (handle == NULL)
        return -EINVAL;
    snd_seq_t* seq = calloc(1, sizeof *seq);
    if (seq == NULL)
        return -ENOMEM;
    if (pipe2(seq->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        free(seq);
        return -errno;
    }
    *handle = seq;
    return 0;
}

int snd_seq_close(snd_seq_t* seq)
{
    if (seq == NULL)
        return -EINVAL;
    close(seq->pipe[0]);
    close(seq->pipe[1]);
    free(seq);
    return 0;
}

int snd_seq_client_id(snd_seq_t* seq) { return seq != NULL ? kClientId : -EINVAL; }

int snd_seq_set_client_name(snd_seq_t* seq, const char* name) { return name != NULL ? accepted(seq) : -EINVAL; }

int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type)
{
    (void) name;
    (void) caps;
    (void) type;
    return seq != NULL ? seq->nextPort++ : -EINVAL;
}

int snd_seq_delete_simple_port(snd_seq_t* seq, int port) { return port >= 0 ? accepted(seq) : -EINVAL; }

int snd_seq_alloc_queue(snd_seq_t* seq) { return seq != NULL ? seq->nextQueue++ : -EINVAL; }
int snd_seq_free_queue(snd_seq_t* seq, int q) { return q >= 0 ? accepted(seq) : -EINVAL; }
int snd_seq_control_queue(snd_seq_t* seq, int q, int type, int value, snd_seq_event_t* ev)
{
    (void) q, (void) type, (void) value, (void) ev;
    return accepted(seq);
}

// Status and tempo queries answer "nothing": the structs stay as the caller made them (zeroed
// by ALSA's own allocators), so a queue reads as stopped at tick 0 with no tempo set.
int snd_seq_get_queue_status(snd_seq_t* seq, int q, snd_seq_queue_status_t* s) { (void) q, (void) s; return accepted(seq); }
int snd_seq_get_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* t) { (void) q, (void) t; return accepted(seq); }
int snd_seq_set_queue_tempo(snd_seq_t* seq, int q, snd_seq_queue_tempo_t* t) { (void) q, (void) t; return accepted(seq); }
int snd_seq_set_queue_timer(snd_seq_t* seq, int q, snd_seq_queue_timer_t* t) { (void) q, (void) t; return accepted(seq); }

// Events go nowhere; nothing ever arrives.
int snd_seq_event_output(snd_seq_t* seq, snd_seq_event_t* ev) { return ev != NULL ? accepted(seq) : -EINVAL; }
int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* ev) { return ev != NULL ? accepted(seq) : -EINVAL; }
int snd_seq_drain_output(snd_seq_t* seq) { return accepted(seq); }
int snd_seq_drop_output(snd_seq_t* seq) { return accepted(seq); }
int snd_seq_drop_input(snd_seq_t* seq) { return accepted(seq); }
int snd_seq_event_input_pending(snd_seq_t* seq, int fetch) { (void) fetch; return accepted(seq); }

int snd_seq_event_input(snd_seq_t* seq, snd_seq_event_t** ev)
{
    if (ev != NULL)
        *ev = NULL;
    return seq != NULL ? -EAGAIN : -EINVAL;
}

int snd_seq_remove_events(snd_seq_t* seq, snd_seq_remove_events_t* rmp) { (void) rmp; return accepted(seq); }

int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events) { (void) events; return seq != NULL ? 1 : 0; }

int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* pfds, unsigned int space, short events)
{
    if (seq == NULL || pfds == NULL || space < 1)
        return 0;
    pfds[0].fd = seq->pipe[0];
    pfds[0].events = events;
    pfds[0].revents = 0;
    return 1;
}

// The client is alone: no other clients or ports to list, no subscribers, and connections refused.
int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info) { (void) seq; (void) info; return -ENOENT; }
int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info) { (void) seq; (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t* seq, snd_seq_query_subscribe_t* subs) { (void) seq; (void) subs; return -ENOENT; }
int snd_seq_get_any_client_info(snd_seq_t* seq, int client, snd_seq_client_info_t* info) { (void) seq; (void) client; (void) info; return -ENOENT; }
int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info) { (void) seq; (void) client; (void) port; (void) info; return -ENOENT; }

// Its own ports are there to be asked about: a host that cannot read back the port it just made
// shuts its whole engine down again.
int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info)
{
    if (seq == NULL || info == NULL || port < 0 || port >= seq->nextPort)
        return -ENOENT;
    snd_seq_port_info_set_client(info, kClientId);
    snd_seq_port_info_set_port(info, port);
    return 0;
}

int snd_seq_set_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) { (void) port, (void) info; return accepted(seq); }
int snd_seq_subscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq; (void) sub; return -ENOENT; }
int snd_seq_unsubscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* sub) { (void) seq; (void) sub; return -ENOENT; }
